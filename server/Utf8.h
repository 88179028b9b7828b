// UTF-8 checks shared by the validators.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace grubtide::server {

// Number of code points when `text` is well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF); nullopt otherwise.
[[nodiscard]] std::optional<std::size_t> CountUtf8(std::string_view text);

// True when `text` holds a C0 control (U+0000..U+001F), DEL or a C1 control (U+0080..U+009F).
// Expects well-formed UTF-8.
[[nodiscard]] bool HasControlCharacter(std::string_view text);

}  // namespace grubtide::server
