// Played runs and the boards that hold only scores a replay has confirmed.
//
// A client uploads a run's record; the server checks what it can read without game code (the
// record's format, the build that made it, its scene and daily date, its frames and score) and
// queues it; the verifier pool (VerifierPool.h) replays it in a separate, sandboxed process and
// accepts it only when the replay ends on the claimed score. Boards: "endless", "pizza",
// "braai" (all time) and "daily-YYYY-MM-DD" (one per UTC day), each player's best verified
// score, ties to the earlier upload. The public page /leaderboard (HTML, no script) and
// /leaderboard.json show every board's top 100 and today's daily board. See server/API.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ApiContext.h"

namespace grubtide::server::RunApi {

inline constexpr std::size_t kPublicBoardRows = 100;

// POST /v1/runs
[[nodiscard]] Response Upload(ApiContext& context, const Request& request);
// GET /v1/runs (the caller's latest) and GET /v1/runs/<runId>
[[nodiscard]] Response MyRuns(ApiContext& context, const Request& request);
[[nodiscard]] Response OneRun(ApiContext& context, const Request& request,
                              std::string_view rawRunId);
// GET /v1/boards/<board>?limit=N: anyone; with a session also the caller's own place.
[[nodiscard]] Response Board(ApiContext& context, const Request& request, std::string_view rawBoard,
                             std::string_view query);
// GET /leaderboard and /leaderboard.json
[[nodiscard]] Response PublicPage(ApiContext& context);
[[nodiscard]] Response PublicJson(ApiContext& context);

// "YYYY-MM-DD" of a time in milliseconds since the epoch (UTC).
[[nodiscard]] std::string UtcDate(std::int64_t ms);
// Text made safe inside HTML elements and attribute values: & < > " ' as entities.
[[nodiscard]] std::string EscapeHtml(std::string_view text);

}  // namespace grubtide::server::RunApi
