// Password hashing with argon2id (libsodium crypto_pwhash_str), with a cap on hashes at once.
//
// Passwords are peppered first: the hash covers a keyed BLAKE2b digest of the password, so a
// stolen database cannot be attacked without the server's secret key as well. A hash or verify
// blocks the calling thread for the whole argon2 run (tens of milliseconds at interactive
// limits) plus any wait for a free slot. Thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <semaphore>
#include <string>
#include <string_view>

namespace grubtide::server {

struct HashLimits {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
};

// libsodium's interactive limits: the default for real use.
[[nodiscard]] HashLimits InteractiveHashLimits();
// libsodium's minimum limits, still argon2id: for tests only.
[[nodiscard]] HashLimits MinimumHashLimits();

// How many hashes a server runs at once on this machine: half its processors (the rest serve
// every other request, and often a database beside), at least 2, and no more than a quarter of
// its memory holds at `limits` (64 MiB each at interactive limits).
[[nodiscard]] unsigned HashWorkersForMachine(const HashLimits& limits);

class PasswordHasher {
public:
    static constexpr std::ptrdiff_t kMaxSlots = 256;

    // `pepperKey` is the server's 32-byte secret key; `maxConcurrent` (1..kMaxSlots) hashes run at
    // once, callers beyond that wait. Cheap: no hash is computed until one is asked for (an app
    // with the backend built in starts without paying for one).
    PasswordHasher(HashLimits limits, unsigned maxConcurrent, std::string pepperKey);

    // An encoded argon2id hash string; throws std::runtime_error when memory runs out.
    [[nodiscard]] std::string Hash(std::string_view password);

    // True when `password` matches `encodedHash`. A malformed hash verifies false.
    [[nodiscard]] bool Verify(std::string_view encodedHash, std::string_view password);

    // Spends the same work as a Verify against a real hash and returns nothing: used for unknown
    // e-mail addresses so they cost the same time as a wrong password.
    void VerifyDummy(std::string_view password);

    // True when `encodedHash` was made with other limits than the current ones.
    [[nodiscard]] bool NeedsRehash(std::string_view encodedHash) const;

private:
    [[nodiscard]] std::string Pepper(std::string_view password) const;

    HashLimits limits_;
    std::string pepperKey_;
    std::counting_semaphore<kMaxSlots> slots_;
    std::array<unsigned char, 16> dummySalt_{};  // for VerifyDummy's hash
};

}  // namespace grubtide::server
