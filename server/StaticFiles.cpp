/*
 * Answers a GET for a file under one folder. Serve runs a fixed chain: RelativePath turns the
 * target into a checked relative path, FileInside resolves it on disk and confirms it lies under
 * root_, and the helpers then choose the type, caching, ETag and gzip twin before ReadWhole loads
 * the body. A failing step ends the chain with its own status: 400 for the target, 404 for the
 * lookup, 500 for the read. The one shared state is root_, made canonical in the constructor and
 * only read afterwards; FileInside's prefix check depends on that form.
 */
#include "server/StaticFiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/Text.h"

namespace grubtide::server {

namespace fs = std::filesystem;

namespace {

struct TypeByExtension {
    std::string_view extension;
    std::string_view type;
};

// Keep the size equal to the number of rows: a spare row would have an empty extension, which a
// name ending in a dot would match. Extensions are lower case because ContentType lowers the
// name's before comparing.
constexpr std::array<TypeByExtension, 21> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"wasm", "application/wasm"},
    {"data", "application/octet-stream"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp3", "audio/mpeg"},
    {"ttf", "font/ttf"},
    {"woff2", "font/woff2"},
    {"txt", "text/plain; charset=utf-8"},
}};

constexpr const char* kWatchFolder = "watch";
constexpr const char* kWatchPage = "watch.html";

// The cast matters because isxdigit is undefined for negative values, which a plain char above 127
// can have.
bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Needs a character that passed IsHex; anything above '9' is taken to be a letter, so 'F' gives 5
// + 10 = 15.
int HexValue(char c) {
    return c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// The folder-relative path of a target, or nullopt with *why when the target is refused.
std::optional<fs::path> RelativePath(std::string_view target, std::string* why) {
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path.empty() || path.front() != '/') {
        *why = "The path must start with /";
        return std::nullopt;
    }
    std::string decoded;
    decoded.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded.push_back(path[i]);
            continue;
        }
        // Both digits must lie inside the path: in "/a%4" the escape starts at 2 and 2 + 2 reaches
        // the size of 4, so it is refused.
        if (i + 2 >= path.size() || !IsHex(path[i + 1]) || !IsHex(path[i + 2])) {
            *why = "Bad percent-escape in the path";
            return std::nullopt;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a slash. Decoding comes before the split below, so an
        // escaped slash separates segments and "%2e%2e" meets the dot check as "..".
        decoded.push_back(static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2])));
        i += 2;
    }
    if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) {
        *why = "The path holds a character that no file name here has";
        return std::nullopt;
    }
    fs::path relative;
    // Starts after the leading slash, which decoding has kept as the first character; decoded is
    // therefore never empty here. Empty segments are skipped, so "/a//b" becomes a/b and "/"
    // leaves relative empty until index.html is added.
    size_t start = 1;
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) {
            end = decoded.size();
        }
        const std::string_view segment(decoded.data() + start, end - start);
        if (!segment.empty()) {
            if (segment.front() == '.') {
                *why = "The path names a hidden file or leaves the folder";
                return std::nullopt;
            }
            relative /= std::string(segment);
        }
        start = end + 1;
    }
    if (decoded.back() == '/') {
        relative /= "index.html";
    }
    return relative;
}

// A regular file inside root (symbolic links followed, and the result checked), or nullopt.
std::optional<fs::path> FileInside(const fs::path& root, const fs::path& relative) {
    std::error_code ec;
    const fs::path full = fs::canonical(root / relative, ec);
    if (ec || !fs::is_regular_file(full, ec) || ec) {
        return std::nullopt;
    }
    // Compares whole path components, not characters: with root /srv/web, the file /srv/web2/x
    // differs at the second component, although its text begins with the root's. Stopping before
    // the end of root means the resolved file is elsewhere.
    const auto [rootEnd, fullIt] =
        std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end()) {
        return std::nullopt;
    }
    return full;
}

// gzip is acceptable unless the header is absent or gives it (or *) a q of 0.
bool AcceptsGzip(const Request& request) {
    const auto header = request.FindHeader("Accept-Encoding");
    if (!header) {
        return false;
    }
    // Unset means the header did not name the coding, which differs from naming it with a q of 0.
    std::optional<bool> gzip;
    std::optional<bool> any;
    std::string_view rest = *header;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = base::TrimBlanks(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t semicolon = item.find(';');
        const std::string coding = base::AsciiLower(base::TrimBlanks(item.substr(0, semicolon)));
        bool allowed = true;
        if (semicolon != std::string_view::npos) {
            const std::string params = base::AsciiLower(item.substr(semicolon + 1));
            const size_t q = params.find("q=");
            if (q != std::string::npos) {
                const std::string value(base::TrimBlanks(std::string_view(params).substr(q + 2)));
                // A q made only of zeros and dots, such as "0.000", or an empty one refuses the
                // coding; "0.5" holds a 5 and allows it.
                allowed = value.find_first_not_of("0.") != std::string::npos && !value.empty();
            }
        }
        if (coding == "gzip" || coding == "x-gzip") {
            gzip = allowed;
        } else if (coding == "*") {
            any = allowed;
        }
    }
    // gzip's own entry outranks "*": "gzip;q=0, *" gives false and "br, *" gives true. A header
    // naming neither, such as "br", gives false.
    return gzip.value_or(any.value_or(false));
}

// "name.0123abcd.ext": a middle part of 8 or more hex digits marks content that never changes.
bool HasContentHash(const std::string& name) {
    const size_t first = name.find('.');
    const size_t last = name.rfind('.');
    if (first == std::string::npos || first == last) {
        return false;
    }
    // Walks the parts between the first and last dot, so the base name and the extension are not
    // tested. The search for the next dot always succeeds, as start is still before the last one.
    size_t start = first + 1;
    while (start < last) {
        const size_t dot = name.find('.', start);
        const std::string_view part(name.data() + start, dot - start);
        if (part.size() >= 8 && std::all_of(part.begin(), part.end(), IsHex)) {
            return true;
        }
        start = dot + 1;
    }
    return false;
}

// Builds the tag from size and modification time in hex, without reading the content; 4096 bytes
// begins "1000-". The suffix keeps the gzip answer's tag distinct from the plain one's. The quotes
// are part of the tag, as MatchesETag compares them too.
std::string ETagOf(const fs::path& file, bool gzip) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto modified = fs::last_write_time(file, ec).time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified).count();
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(ns), gzip ? "-gz" : "");
    return tag;
}

// Splitting at commas suits the tags ETagOf makes, which hold none. "*" matches whatever the
// current tag is.
bool MatchesETag(const Request& request, const std::string& etag) {
    const auto header = request.FindHeader("If-None-Match");
    if (!header) {
        return false;
    }
    std::string_view rest = *header;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = base::TrimBlanks(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item.starts_with("W/")) {
            item.remove_prefix(2);  // a weak comparison is what If-None-Match asks for
        }
        if (item == "*" || item == etag) {
            return true;
        }
    }
    return false;
}

// An empty file gives an empty string, which is a success; nullopt means failure. Binary mode
// keeps the bytes unchanged on platforms that translate line ends.
std::optional<std::string> ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

StaticFiles::StaticFiles(const fs::path& root) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    // ec is tested first because is_directory overwrites it. The message uses the caller's path,
    // since root_ is empty when canonical fails.
    if (ec || !fs::is_directory(root_, ec)) {
        throw std::runtime_error("the web folder \"" + root.string() + "\" is not a folder");
    }
}

// The returned view points at static text, so it outlives fileName. Only the last extension
// counts: "app.js.gz" is looked up as "gz" and falls through to the default.
std::string_view StaticFiles::ContentType(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string extension = base::AsciiLower(fileName.substr(dot + 1));
        for (const TypeByExtension& t : kTypes) {
            if (t.extension == extension) {
                return t.type;
            }
        }
    }
    return "application/octet-stream";
}

Response StaticFiles::Serve(const Request& request) const {
    // A request still carrying the method HEAD is refused here too, so the HTTP layer has to pass
    // it on as GET.
    if (request.method != "GET") {
        Response refused = ErrorResponse(405, "Only GET and HEAD are served here");
        refused.headers.push_back({"Allow", "GET, HEAD"});
        return refused;
    }
    std::string why;
    std::optional<fs::path> relative = RelativePath(request.target, &why);
    if (!relative) {
        return ErrorResponse(400, why);
    }
    // Every run's watch page is the one viewer page, which reads the run id from its address.
    if (const auto first = relative->begin();
        first != relative->end() && *first == kWatchFolder &&
        std::distance(relative->begin(), relative->end()) == 2 &&
        std::string_view(request.target).substr(0, request.target.find_first_of("?#")).back() !=
            '/') {
        // "/watch/abc" has two components and lands here, even if watch/abc exists as a file.
        // "/watch/" also has two, watch and index.html, which is why the trailing slash is tested;
        // "/watch/a/b" has three and stays an ordinary path.
        relative = fs::path(kWatchPage);
    }
    const std::optional<fs::path> file = FileInside(root_, *relative);
    if (!file) {
        return ErrorResponse(404, "No such file");
    }
    // The resolved file's name, so behind a symbolic link the link's target decides the type and
    // caching. It is taken from the plain file, because the twin's ".gz" would hide the real type.
    const std::string name = file->filename().string();
    // The twin passes the same containment check, and is reached only when the plain file exists.
    const std::optional<fs::path> gzipped = FileInside(root_, relative->string() + ".gz");
    const bool sendGzip = gzipped.has_value() && AcceptsGzip(request);
    const fs::path& sent = sendGzip ? *gzipped : *file;

    Response response;
    response.headers.push_back({"Content-Type", std::string(ContentType(name))});
    response.headers.push_back({"Cache-Control", HasContentHash(name)
                                                     ? "public, max-age=31536000, immutable"
                                                     : "no-cache"});
    const std::string etag = ETagOf(sent, sendGzip);
    response.headers.push_back({"ETag", etag});
    // Added even when the plain bytes are sent, so that a shared cache does not reuse one form for
    // a client that needs the other.
    if (gzipped) {
        response.headers.push_back({"Vary", "Accept-Encoding"});
    }
    // Placed after the caching headers, so the 304 carries them, and before the read, so a match
    // costs no file load.
    if (MatchesETag(request, etag)) {
        response.status = 304;
        return response;
    }
    std::optional<std::string> bytes = ReadWhole(sent);
    if (!bytes) {
        // A fresh response drops the headers gathered so far; otherwise the error could go out
        // marked as cacheable for a year.
        return ErrorResponse(500, "The file could not be read");
    }
    if (sendGzip) {
        response.headers.push_back({"Content-Encoding", "gzip"});
    }
    response.body = std::move(*bytes);
    return response;
}

}  // namespace grubtide::server
