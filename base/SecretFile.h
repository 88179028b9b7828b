// A secret kept in a small file that only its owner may read (mode 0600): the server's key when
// no secret is given in the environment, and the game's local secrets in its preference folder.
#pragma once

#include <filesystem>
#include <string>

namespace base {

// The file's text without surrounding whitespace. When the file does not exist it is created
// with a fresh random secret (base64url of 32 bytes from the system's generator), written whole to
// a temporary file, synced and linked into place, so a crash never leaves a torn secret and two
// processes racing to create it end up with the same one. Throws std::runtime_error naming the file
// on failure or when the file holds fewer than 16 characters.
[[nodiscard]] std::string LoadOrCreateSecretFile(const std::filesystem::path& path);

}  // namespace base
