// Hex digits: reading one, and writing bytes and 64-bit values as hex text.
#pragma once

#include <cstdint>
#include <string>

namespace base {

enum class HexCase { Lower, Upper };

// The value of a hex digit of either case (0..15), or -1 if c is none.
[[nodiscard]] int HexValue(char c);
// The value of a lower-case hex digit (0..15), or -1 (also for 'A'..'F').
[[nodiscard]] int LowerHexValue(char c);
// Appends the two hex digits of `byte`.
void AppendHexByte(std::string& out, unsigned char byte, HexCase letters = HexCase::Lower);
// The 16 lower-case hex digits of `value`, most significant first.
[[nodiscard]] std::string Hex64(std::uint64_t value);
// Appends the same 16 digits (no string of their own: 16 is past the short-string room).
void AppendHex64(std::string& out, std::uint64_t value);

}  // namespace base
