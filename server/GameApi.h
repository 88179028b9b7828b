// The game service: one-time server-side access codes and leaderboards.
#pragma once

#include <string_view>

#include "ApiContext.h"

namespace grubtide::server::GameApi {

// POST /v1/games/access-codes
[[nodiscard]] Response IssueAccessCode(ApiContext& context, const Request& request);
// POST /v1/games/leaderboards/<boardId>/scores   (rawBoardId still percent-encoded)
[[nodiscard]] Response SubmitScore(ApiContext& context, const Request& request,
                                   std::string_view rawBoardId);
// GET /v1/games/leaderboards/<boardId>/scores?limit=N
[[nodiscard]] Response TopScores(ApiContext& context, const Request& request,
                                 std::string_view rawBoardId, std::string_view query);

}  // namespace grubtide::server::GameApi
