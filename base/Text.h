// Small text helpers shared by layers that parse lists out of settings and headers.
#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` without the spaces and tabs at either end.
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);

// `text` with A-Z turned into a-z; other bytes, UTF-8 included, unchanged.
[[nodiscard]] std::string AsciiLower(std::string_view text);

}  // namespace base
