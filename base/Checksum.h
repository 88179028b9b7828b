// Checksums of byte strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// FNV-1a 64 (offset basis 0xcbf29ce484222325, prime 0x100000001b3): a fast checksum that
// catches torn or edited files and tells dumps apart; not a defence against tampering.
[[nodiscard]] std::uint64_t Fnv1a64(std::string_view bytes);

// Small text files kept whole on disk end in a checksum line over every byte before it:
//   fnv1a64 0123456789abcdef      (16 lower-case hex digits)
// Seal appends that line to body (which must end with a new line).
[[nodiscard]] std::string SealWithChecksum(std::string body);
// The bytes before the checksum line of a sealed text whose first line (the caller's header,
// already checked) ends at headerEnd; nullopt with *why: "the checksum line is missing", "the
// checksum line is missing or malformed" or "the checksum does not match its contents". The
// caller has checked that bytes end with a new line.
[[nodiscard]] std::optional<std::string_view> SealedBody(std::string_view bytes,
                                                         std::size_t headerEnd, std::string* why);

}  // namespace base
