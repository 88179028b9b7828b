// The name a leaderboard shows for a player or account that has none of its own.
#pragma once

#include <string>
#include <string_view>

namespace grubtide::server {

// "Player 1000" to "Player 9999", decided by the id alone: stable for an account or player,
// short, and never empty.
[[nodiscard]] std::string GeneratedPlayerName(std::string_view id);

// `name` as a board shows it (NormalizeDisplayName), or the generated name of `id` when `name`
// is empty or would not be taken as a name today.
[[nodiscard]] std::string ShownPlayerName(std::string_view name, std::string_view id);

}  // namespace grubtide::server
