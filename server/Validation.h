// Checks on what clients send at sign-up and sign-in. Each returns an empty text when the input
// is acceptable, else the message the client gets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/AccountRules.h"

namespace grubtide::server {

// The e-mail and password rules live in base/, where the game checks them too.
using base::CheckEmail;
using base::CheckPassword;
using base::kMaxPasswordCharacters;
using base::kMinPasswordCharacters;
inline constexpr std::size_t kMaxDisplayNameCharacters = 40;
inline constexpr std::size_t kMinSecretBytes = 32;
inline constexpr std::size_t kMaxSecretBytes = 256;

// E-mail addresses compare without regard to ASCII case; this is the form stored and looked up.
[[nodiscard]] std::string NormalizeEmail(std::string_view email);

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
