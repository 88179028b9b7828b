// Random tokens and ids, keyed digests of secrets, constant-time comparison (libsodium).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace grubtide::server {

inline constexpr std::size_t kSecretKeyBytes = 32;

// Initialises libsodium once; safe to call from any thread, any number of times.
// Throws std::runtime_error when the library cannot start.
void InitSodium();

// `bytes` random bytes from the system's generator, as base64url without padding.
[[nodiscard]] std::string RandomToken(std::size_t bytes = 32);

// `length` random characters from [A-Za-z0-9], uniformly drawn (for user ids).
[[nodiscard]] std::string RandomId(std::size_t length);

// Equal length and equal bytes, in time that depends only on the lengths.
[[nodiscard]] bool ConstantTimeEquals(std::string_view a, std::string_view b);

// A 32-byte key from any secret text of at least 16 bytes (BLAKE2b of the text), so operators
// may give a passphrase. Throws std::invalid_argument when the text is shorter.
[[nodiscard]] std::string DeriveSecretKey(std::string_view secretText);

// Digests of high-entropy secrets (session tokens, access codes, device secrets) keyed with the
// server's secret key, so a copy of the database alone cannot be used to forge or test them.
class SecretHasher {
public:
    // `key` must be kSecretKeyBytes bytes; throws std::invalid_argument otherwise.
    explicit SecretHasher(std::string key);

    // Lower-case hex of the 32-byte keyed BLAKE2b digest. For lookups by secret (tokens,
    // access codes): the same secret always gives the same digest.
    [[nodiscard]] std::string Digest(std::string_view secret) const;

    // What is stored for a secret a client made and keeps (device and player secrets):
    // "s1$<salt>$<digest>", the keyed digest of a fresh random salt and the secret, so equal
    // secrets of two records give unrelated digests.
    [[nodiscard]] std::string SaltedDigest(std::string_view secret) const;

    enum class Match { kNo, kYes, kYesButOld };
    // Whether `secret` matches `stored`; kYesButOld for an unsalted digest of older servers,
    // which the caller replaces with SaltedDigest.
    [[nodiscard]] Match MatchSecret(std::string_view stored, std::string_view secret) const;

    // The key itself, for components that derive their own digests.
    [[nodiscard]] const std::string& Key() const { return key_; }

private:
    std::string key_;
};

}  // namespace grubtide::server
