// What an e-mail address and a password must be to make an account: the server's rules for
// sign-up and sign-in, also checked by the game before it asks, so a player sees every field's
// fault at once. Each check returns an empty text when the input is acceptable, else the
// message the server answers with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kMinPasswordCharacters = 8;
inline constexpr std::size_t kMaxPasswordCharacters = 128;

// An address of the usual form local@domain.tld in ASCII: at most 254 bytes, a local part of at
// most 64 bytes without leading, trailing or doubled dots, a domain of letter/digit/hyphen labels
// and an alphabetic top-level label.
[[nodiscard]] std::string CheckEmail(std::string_view email);

// Well-formed UTF-8 of kMinPasswordCharacters to kMaxPasswordCharacters code points.
[[nodiscard]] std::string CheckPassword(std::string_view password);

}  // namespace base
