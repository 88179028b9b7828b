/*
 * Returns the secret kept in a file, making a random one on first use. LoadOrCreateSecretFile
 * tries to read it; if the file cannot be opened, CreateSecret writes and syncs a temporary file,
 * gives it the final name, and the file is read again. That second read picks up the secret of
 * another process that created the file first.
 */
#include "base/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace base {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, std::string_view what) {
    throw std::runtime_error("Secret file " + path.string() + ": " + std::string(what) + ": " +
                             std::strerror(errno));
}

std::string Trimmed(std::string text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// False means only that the file could not be opened. One that opens but holds under 16 characters
// once trimmed throws instead, so a damaged secret is not replaced by a new one.
bool ReadSecret(const std::filesystem::path& path, std::string& secret) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    secret = Trimmed(text.str());
    if (secret.size() < 16) {
        throw std::runtime_error("Secret file " + path.string() +
                                 " holds fewer than 16 characters");
    }
    return true;
}

// 32 bytes from the system's generator, as base64url without padding (43 characters).
std::string RandomSecret(const std::filesystem::path& path) {
    unsigned char raw[32] = {};
    // getentropy: the kernel's generator on Linux, the browser's crypto.getRandomValues there.
    if (getentropy(raw, sizeof raw) != 0) {
        Fail(path, "no random bytes");
    }
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::uint32_t bits = 0;
    int count = 0;
    // Each byte adds 8 bits and each character takes 6: the 256 bits give 42 characters and leave
    // 4 bits, padded below with two zeros for the 43rd.
    for (const unsigned char byte : raw) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text.push_back(kAlphabet[(bits >> count) & 0x3F]);
        }
    }
    if (count > 0) {
        text.push_back(kAlphabet[(bits << (6 - count)) & 0x3F]);
    }
    // A plain memset could be optimised away, as raw is not read again.
    explicit_bzero(raw, sizeof raw);
    return text;
}

void CreateSecret(const std::filesystem::path& path) {
    const std::string secret = RandomSecret(path) + "\n";
    // The process id keeps two processes off the same temporary file, and sharing the folder keeps
    // link and rename within one file system.
    const std::filesystem::path temporary =
        path.string() + ".tmp." + std::to_string(static_cast<long>(getpid()));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail(temporary, "cannot create");
    }
    const bool written =
        write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
        fsync(fd) == 0;
    close(fd);
    if (!written) {
        unlink(temporary.c_str());
        Fail(temporary, "cannot write");
    }
    // link() refuses to replace an existing file, so the first creator wins. A file system
    // without hard links (the browser build's) gets a rename unless the file appeared meanwhile.
    if (link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        const bool noHardLinks =
            errno == EPERM || errno == EMLINK || errno == ENOSYS || errno == EOPNOTSUPP;
        std::error_code ec;
        if (!noHardLinks ||
            (!std::filesystem::exists(path, ec) && rename(temporary.c_str(), path.c_str()) != 0)) {
            unlink(temporary.c_str());
            Fail(path, "cannot create");
        }
    }
    // After a link this drops the second name of the file; after a rename there is nothing left to
    // remove.
    unlink(temporary.c_str());
    // The new name must survive power loss too: every password depends on this secret.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the secret is already in place, so a failure here is not reported.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace

std::string LoadOrCreateSecretFile(const std::filesystem::path& path) {
    std::string secret;
    if (ReadSecret(path, secret)) {
        return secret;
    }
    CreateSecret(path);
    if (!ReadSecret(path, secret)) {
        Fail(path, "cannot read");
    }
    return secret;
}

}  // namespace base
