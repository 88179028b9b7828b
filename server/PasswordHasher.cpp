/*
 * Turns passwords into argon2id hashes and checks them, with a bounded number of argon2 runs at
 * once. Hash, Verify and VerifyDummy share one path: Pepper replaces the password with a keyed
 * digest, a SlotGuard waits for a slot, libsodium does the slow work, and the peppered text is
 * wiped. The slot is held just for the argon2 call, so other work never keeps another caller
 * waiting. The constructor must initialise libsodium before it draws the random dummy salt.
 */
#include "PasswordHasher.h"

#include <sched.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "Secrets.h"

namespace grubtide::server {

namespace {

// Holds one hashing slot for its lifetime.
class SlotGuard {
public:
    // Blocks until a slot is free; the destructor gives it back even when the scope is left by an
    // exception.
    explicit SlotGuard(std::counting_semaphore<PasswordHasher::kMaxSlots>& slots) : slots_(slots) {
        slots_.acquire();
    }
    ~SlotGuard() { slots_.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    std::counting_semaphore<PasswordHasher::kMaxSlots>& slots_;
};

}  // namespace

HashLimits InteractiveHashLimits() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashLimits MinimumHashLimits() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

// Takes the smaller of a processor bound and a memory bound. With 16 usable processors, 1 GiB of
// memory and 64 MiB per hash, the processors allow 8 but a quarter of memory holds 4, so the
// result is 4. Little memory can bring it down to 1, below the processor floor of 2.
unsigned HashWorkersForMachine(const HashLimits& limits) {
    constexpr unsigned kMaxWorkers = 32;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // The affinity mask counts the processors this process may run on, not all the machine has; 2
    // is assumed when it can't be read.
    const int processors =
        sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 2;
    unsigned workers = std::max(2u, static_cast<unsigned>(processors) / 2);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageBytes > 0 && limits.memLimit > 0) {
        const unsigned long long quarter =
            static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageBytes) / 4;
        workers = static_cast<unsigned>(std::min<unsigned long long>(
            workers, std::max<unsigned long long>(1, quarter / limits.memLimit)));
    }
    return std::min(workers, kMaxWorkers);
}

PasswordHasher::PasswordHasher(HashLimits limits, unsigned maxConcurrent, std::string pepperKey)
    : limits_(limits),
      pepperKey_(std::move(pepperKey)),
      slots_(std::clamp<std::ptrdiff_t>(maxConcurrent, 1, kMaxSlots)) {
    InitSodium();
    if (pepperKey_.size() != kSecretKeyBytes) {
        throw std::invalid_argument("the pepper key must be 32 bytes");
    }
    static_assert(std::tuple_size_v<decltype(dummySalt_)> == crypto_pwhash_SALTBYTES);
    randombytes_buf(dummySalt_.data(), dummySalt_.size());
}

// The result is 64 hex characters whatever the password's length. Stored hashes cover this text,
// so another key, digest size or encoding would make each existing hash fail to verify.
std::string PasswordHasher::Pepper(std::string_view password) const {
    unsigned char digest[crypto_generichash_BYTES] = {};
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                       reinterpret_cast<const unsigned char*>(pepperKey_.data()),
                       pepperKey_.size());
    char hex[crypto_generichash_BYTES * 2 + 1] = {};
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    sodium_memzero(digest, sizeof digest);
    return std::string(hex);
}

std::string PasswordHasher::Hash(std::string_view password) {
    std::string peppered = Pepper(password);
    char encoded[crypto_pwhash_STRBYTES] = {};
    int result = 0;
    {
        const SlotGuard slot(slots_);
        result = crypto_pwhash_str(encoded, peppered.data(), peppered.size(), limits_.opsLimit,
                                   limits_.memLimit);
    }
    // Wiped before the result is tested, so the failing path leaves no copy behind either.
    sodium_memzero(peppered.data(), peppered.size());
    if (result != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return std::string(encoded);
}

// The cost comes from the limits written inside encodedHash, not from limits_, so hashes made
// under older limits still verify.
bool PasswordHasher::Verify(std::string_view encodedHash, std::string_view password) {
    // crypto_pwhash_str_verify wants a 0-terminated string that fits its buffer.
    if (encodedHash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const std::string hash(encodedHash);
    std::string peppered = Pepper(password);
    int result = 0;
    {
        const SlotGuard slot(slots_);
        result = crypto_pwhash_str_verify(hash.c_str(), peppered.data(), peppered.size());
    }
    sodium_memzero(peppered.data(), peppered.size());
    return result == 0;
}

void PasswordHasher::VerifyDummy(std::string_view password) {
    // One argon2id run at the current limits, as verifying a real hash costs; nothing to keep.
    std::string peppered = Pepper(password);
    std::array<unsigned char, 32> key{};
    {
        const SlotGuard slot(slots_);
        [[maybe_unused]] const int ignored = crypto_pwhash(
            key.data(), key.size(), peppered.data(), peppered.size(), dummySalt_.data(),
            limits_.opsLimit, limits_.memLimit, crypto_pwhash_ALG_ARGON2ID13);
    }
    sodium_memzero(key.data(), key.size());
    sodium_memzero(peppered.data(), peppered.size());
}

// libsodium answers 1 for other limits and -1 for a string it can't parse; both count as true
// here.
bool PasswordHasher::NeedsRehash(std::string_view encodedHash) const {
    const std::string hash(encodedHash);
    return crypto_pwhash_str_needs_rehash(hash.c_str(), limits_.opsLimit, limits_.memLimit) != 0;
}

}  // namespace grubtide::server
