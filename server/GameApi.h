// The game service: one-time server-side access codes and leaderboards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ApiContext.h"
#include "Sessions.h"

namespace grubtide::server::GameApi {

// POST /v1/games/access-codes
[[nodiscard]] Response IssueAccessCode(ApiContext& context, const Request& request);
// POST /v1/games/leaderboards/<boardId>/scores   (rawBoardId still percent-encoded)
[[nodiscard]] Response SubmitScore(ApiContext& context, const Request& request,
                                   std::string_view rawBoardId);
// GET /v1/games/leaderboards/<boardId>/scores?limit=N
[[nodiscard]] Response TopScores(ApiContext& context, const Request& request,
                                 std::string_view rawBoardId, std::string_view query);

// Who a leaderboard or run session speaks for: the player itself, or the account's player (made
// on its first score).
[[nodiscard]] Outcome<std::string> ScoreOwner(ApiContext& context, const Session& session);

// The value of `name` in a query such as "limit=10&x=y"; nullopt when absent.
[[nodiscard]] std::optional<std::string_view> QueryValue(std::string_view query,
                                                         std::string_view name);

}  // namespace grubtide::server::GameApi
