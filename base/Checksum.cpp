/*
 * Hashes byte strings and seals small texts with a last line that holds the hash of the bytes
 * before it. SealedBody finds that line again, recomputes the hash and compares it as text, so
 * upper-case digits are refused.
 */
#include "base/Checksum.h"

#include "base/Hex.h"

namespace base {

std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

namespace {

constexpr std::string_view kChecksumTag = "fnv1a64 ";

}  // namespace

std::string SealWithChecksum(std::string body) {
    const std::uint64_t sum = Fnv1a64(body);
    body.append(kChecksumTag);
    AppendHex64(body, sum);
    body.push_back('\n');
    return body;
}

std::optional<std::string_view> SealedBody(std::string_view bytes, std::size_t headerEnd,
                                           std::string* why) {
    // The search skips the final new line and finds the one that ends the line before; with none,
    // npos + 1 wraps to 0, which the next test rejects.
    const std::size_t lastStart = bytes.size() < 2 ? 0 : bytes.rfind('\n', bytes.size() - 2) + 1;
    if (lastStart <= headerEnd || lastStart >= bytes.size()) {
        *why = "the checksum line is missing";
        return std::nullopt;
    }
    const std::string_view last = bytes.substr(lastStart, bytes.size() - 1 - lastStart);
    if (!last.starts_with(kChecksumTag) || last.size() != kChecksumTag.size() + 16) {
        *why = "the checksum line is missing or malformed";
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(0, lastStart);
    if (last.substr(kChecksumTag.size()) != Hex64(Fnv1a64(body))) {
        *why = "the checksum does not match its contents";
        return std::nullopt;
    }
    return body;
}

}  // namespace base
