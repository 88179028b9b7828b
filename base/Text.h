// Small text helpers shared by layers that parse lists out of settings and headers, and numbers
// with and without the standard library's floating-point charconv (emscripten 3.1.6's libc++
// has none; there the C library's correctly rounded strtod and printf stand in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// `text` without the spaces and tabs at either end.
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);

// `text` with A-Z turned into a-z; other bytes, UTF-8 included, unchanged.
[[nodiscard]] std::string AsciiLower(std::string_view text);

// A count for people to read: 1204 -> "1,204".
[[nodiscard]] std::string WithThousands(std::int64_t count);

// A decimal number spelled as std::from_chars reads one: an optional '-', digits with an
// optional fraction, an optional exponent; nothing before or after. False when `text` is not
// one, or is out of range. The nearest double, the same in every build.
[[nodiscard]] bool ParseDouble(std::string_view text, double* out);

// The shortest text that reads back as `value`, as std::to_chars writes it.
[[nodiscard]] std::string ShortestText(double value);

// The same digits in scientific notation, as std::to_chars(..., chars_format::scientific) writes
// them: "6e+02", "1.5e-05", "-3.3333333333333331e-01".
[[nodiscard]] std::string ShortestScientific(double value);

// Room for every text ShortestScientific writes ("-2.2250738585072014e-308" is 24).
inline constexpr std::size_t kShortestScientificSize = 32;
// The same text into `out`, without allocating (a save writes hundreds of numbers): its length.
[[nodiscard]] std::size_t ShortestScientific(double value, char (&out)[kShortestScientificSize]);

}  // namespace base
