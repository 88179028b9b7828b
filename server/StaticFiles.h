// The files of one folder served at "/" beside the API (grubtide-server --web DIR): the browser
// build of the game, so one process serves the game and its backend from one origin.
//
// What it answers (GET, and HEAD through the HTTP layer; a target the backend answers, see
// Backend::Answers, never reaches here):
//   - a file of the folder by its path; "/" and any path ending in "/" mean that folder's
//     index.html. The query is ignored. Percent-escapes are decoded once.
//   - "/watch/<run id>" (one name under watch/) is watch.html, the viewer of verified runs:
//     one static page for every run, which takes the run id from its own address.
//   - Content-Type by extension (application/wasm among them, so browsers compile the game
//     while it downloads); unknown extensions are application/octet-stream.
//   - name.gz beside name, when the request accepts gzip: sent as name with
//     Content-Encoding: gzip (and Vary: Accept-Encoding on every answer that has a .gz twin).
//   - Cache-Control: files whose name carries a content hash ("grubtide.0123abcd.wasm", 8 or
//     more hex digits between dots) never change and are cached for a year (immutable); every
//     other file (index.html) is revalidated on each visit (no-cache) with its ETag, and an
//     If-None-Match that names the current ETag gets 304 with no body.
// Refused, with the JSON error body of every refusal and without touching the disk outside
// the folder: other methods (405, Allow: GET, HEAD), targets that are not absolute paths, escapes
// that decode to a NUL, a backslash or a "." or ".." segment, names starting with "." (400);
// what is missing, not a regular file, or resolves (through a symbolic link) outside the
// folder (404).
//
// Thread-safe: Serve reads the disk on each call and keeps no state, so a rebuilt site is
// served at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "server/HttpMessage.h"

namespace grubtide::server {

class StaticFiles {
public:
    // Throws std::runtime_error naming the folder when it is not an existing folder.
    explicit StaticFiles(const std::filesystem::path& root);

    [[nodiscard]] Response Serve(const Request& request) const;

    // The Content-Type for a file name (by its last extension).
    [[nodiscard]] static std::string_view ContentType(std::string_view fileName);

    [[nodiscard]] const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;  // canonical
};

}  // namespace grubtide::server
