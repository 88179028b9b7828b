// Checks on what clients send at sign-up and sign-in. Each returns an empty text when the input
// is acceptable, else the message the client gets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace grubtide::server {

inline constexpr std::size_t kMinPasswordCharacters = 8;
inline constexpr std::size_t kMaxPasswordCharacters = 128;
inline constexpr std::size_t kMaxDisplayNameCharacters = 40;
inline constexpr std::size_t kMinSecretBytes = 32;
inline constexpr std::size_t kMaxSecretBytes = 256;

// An address of the usual form local@domain.tld in ASCII: at most 254 bytes, a local part of at
// most 64 bytes without leading, trailing or doubled dots, a domain of letter/digit/hyphen labels
// and an alphabetic top-level label.
[[nodiscard]] std::string CheckEmail(std::string_view email);

// E-mail addresses compare without regard to ASCII case; this is the form stored and looked up.
[[nodiscard]] std::string NormalizeEmail(std::string_view email);

// Well-formed UTF-8 of kMinPasswordCharacters to kMaxPasswordCharacters code points.
[[nodiscard]] std::string CheckPassword(std::string_view password);

// A display name as a player typed it, made fit to stand beside everyone else's on a board: the
// Unicode NFC form, without the spaces and invisible characters at either end. Nullopt, with
// *problem the message for the player, when it is not well-formed UTF-8, has control
// characters, marks that change the writing direction (a right-to-left override turns
// "00001 boB" into "Bob 10000"), unassigned or private-use characters, or invisible ones
// inside; when it shows nothing at all (only spaces or invisible characters); when it has more
// than kMaxDisplayNameCharacters code points; or when it has the form of the names the game
// gives players without one ("Player 5182", in any case or width). An empty name means no name,
// allowed only when `allowEmpty`.
[[nodiscard]] std::optional<std::string> NormalizeDisplayName(std::string_view name,
                                                              bool allowEmpty,
                                                              std::string* problem);

// A client-made secret (device or game-service player): printable ASCII, kMinSecretBytes to
// kMaxSecretBytes long.
[[nodiscard]] std::string CheckSecret(std::string_view secret);

}  // namespace grubtide::server
