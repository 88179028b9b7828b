/*
 * Makes random tokens and ids, and turns secrets into keyed digests that can be stored and matched
 * later. DeriveSecretKey condenses a text into a key of the size SecretHasher demands, and both
 * digest forms depend on that key, so a stored digest matches only under the key that made it. The
 * hasher's methods rely on its constructor having initialised libsodium.
 */
#include "Secrets.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace grubtide::server {

void InitSodium() {
    static std::once_flag once;
    // If the lambda throws, the flag stays unset and the next call tries again. sodium_init
    // returns 1 when already initialised, so only a negative result is a failure.
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium could not be initialised");
        }
    });
}

std::string RandomToken(std::size_t bytes) {
    InitSodium();
    std::vector<unsigned char> raw(bytes, 0);
    randombytes_buf(raw.data(), raw.size());
    std::string encoded(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                        '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), raw.data(), raw.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The buffer includes room for the terminating NUL, which must not stay in the token: 16 bytes
    // need 23 characters and leave 22.
    encoded.resize(encoded.find('\0'));
    sodium_memzero(raw.data(), raw.size());
    return encoded;
}

std::string RandomId(std::size_t length) {
    InitSodium();
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(length, '\0');
    for (char& c : id) {
        // randombytes_uniform avoids the bias towards early letters that a plain remainder by 62
        // would give.
        c = kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
    }
    return id;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Only the contents are compared in constant time; differing lengths return at once.
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string DeriveSecretKey(std::string_view secretText) {
    InitSodium();
    if (secretText.size() < 16) {
        throw std::invalid_argument("the server secret must be at least 16 characters");
    }
    std::string key(kSecretKeyBytes, '\0');
    // Unkeyed and unsalted, so the same text yields the same key after every restart.
    crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), key.size(),
                       reinterpret_cast<const unsigned char*>(secretText.data()), secretText.size(),
                       nullptr, 0);
    return key;
}

SecretHasher::SecretHasher(std::string key) : key_(std::move(key)) {
    InitSodium();
    if (key_.size() != kSecretKeyBytes) {
        throw std::invalid_argument("the secret key must be 32 bytes");
    }
}

namespace {

constexpr std::string_view kSaltedPrefix = "s1$";
constexpr std::size_t kSaltBytes = 16;

std::string Hex(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

}  // namespace

std::string SecretHasher::Digest(std::string_view secret) const {
    unsigned char digest[crypto_generichash_BYTES] = {};
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), reinterpret_cast<const unsigned char*>(key_.data()),
                       key_.size());
    return Hex(digest, sizeof digest);
}

std::string SecretHasher::SaltedDigest(std::string_view secret) const {
    unsigned char salt[kSaltBytes] = {};
    randombytes_buf(salt, sizeof salt);
    const std::string saltHex = Hex(salt, sizeof salt);
    // The salt is hashed as its hex text, so MatchSecret can reuse the stored characters without
    // decoding them.
    return std::string(kSaltedPrefix) + saltHex + "$" + Digest(saltHex + "$" + std::string(secret));
}

SecretHasher::Match SecretHasher::MatchSecret(std::string_view stored,
                                              std::string_view secret) const {
    // An unsalted digest is pure hex and can never begin with this prefix, so the two forms cannot
    // be confused.
    if (!stored.starts_with(kSaltedPrefix)) {
        return ConstantTimeEquals(stored, Digest(secret)) ? Match::kYesButOld : Match::kNo;
    }
    stored.remove_prefix(kSaltedPrefix.size());
    const std::size_t dollar = stored.find('$');
    if (dollar == std::string_view::npos) {
        return Match::kNo;
    }
    const std::string_view saltHex = stored.substr(0, dollar);
    const std::string expected = Digest(std::string(saltHex) + "$" + std::string(secret));
    return ConstantTimeEquals(stored.substr(dollar + 1), expected) ? Match::kYes : Match::kNo;
}

}  // namespace grubtide::server
