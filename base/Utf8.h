// UTF-8 checks: one decoder for the whole code base. Well-formed means no overlong forms, no
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF and no sequence cut short.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace base {

// Length in bytes (1..4) of the well-formed sequence that starts at text[i], or 0 if none does
// (a stray continuation byte, a bad lead byte, an overlong form, a surrogate, a code point past
// U+10FFFF, or a sequence cut short by the end). i must be below text.size().
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Number of code points when the whole of `text` is well-formed UTF-8; nullopt otherwise.
[[nodiscard]] std::optional<std::size_t> Utf8CodePoints(std::string_view text);

// True when `text` holds a C0 control (U+0000..U+001F), DEL or a C1 control (U+0080..U+009F).
// Expects well-formed UTF-8.
[[nodiscard]] bool HasControlCharacter(std::string_view text);

}  // namespace base
