// Checksums of byte strings.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// FNV-1a 64 (offset basis 0xcbf29ce484222325, prime 0x100000001b3): a fast checksum that
// catches torn or edited files and tells dumps apart; not a defence against tampering.
[[nodiscard]] std::uint64_t Fnv1a64(std::string_view bytes);

}  // namespace base
