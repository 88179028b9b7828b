// Played runs and the boards that hold only scores a replay has confirmed.
//
// A client uploads a run's record; the server checks what it can read without game code (the
// record's format, the build that made it, its scene and daily date, its frames and score) and
// queues it; the verifier pool (VerifierPool.h) replays it in a separate, sandboxed process and
// accepts it only when the replay ends on the claimed score. Boards: "endless", "pizza",
// "braai" (all time) and "daily-YYYY-MM-DD" (one per UTC day), each player's best verified
// score, ties to the earlier upload. The public page /leaderboard (HTML, no script) and
// /leaderboard.json show the best of every mode's board and today's daily board, and
// /leaderboard/<board> each board whole, a page at a time. See server/API.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ApiContext.h"

namespace grubtide::server::RunApi {

// The most rows one GET /v1/boards listing returns.
inline constexpr std::size_t kMaxBoardListing = 100;

// POST /v1/runs
[[nodiscard]] Response Upload(ApiContext& context, const Request& request);
// POST /v1/runs/tickets: the ticket of a game begun online, bound to its player and its start.
[[nodiscard]] Response Ticket(ApiContext& context, const Request& request);
// GET /v1/runs (the caller's latest) and GET /v1/runs/<runId>
[[nodiscard]] Response MyRuns(ApiContext& context, const Request& request);
[[nodiscard]] Response OneRun(ApiContext& context, const Request& request,
                              std::string_view rawRunId);
// GET /v1/runs/<runId>/record: anyone; a verified run's record with what a viewer shows beside
// it (the player's name as the boards show it, the board, the verified score). A run that is
// not verified (waiting, refused) is as unknown as one that does not exist: 404.
[[nodiscard]] Response PublicRecord(ApiContext& context, std::string_view rawRunId);
// GET /v1/boards/<board>?limit=N: anyone; with a session also the caller's own place.
[[nodiscard]] Response Board(ApiContext& context, const Request& request, std::string_view rawBoard,
                             std::string_view query);
// GET /leaderboard (HTML) and /leaderboard.json (`json`): the best of every mode's board and of
// today's daily board, each with the count of its players.
[[nodiscard]] Response PublicPage(ApiContext& context, bool json);
// GET /leaderboard/<board> and /leaderboard/<board>.json?page=N: the whole board, a page of
// the configured rows (100) at a time.
[[nodiscard]] Response PublicBoardPage(ApiContext& context, std::string_view rawBoard,
                                       std::string_view query, bool json);

// "YYYY-MM-DD" of a time in milliseconds since the epoch (UTC).
[[nodiscard]] std::string UtcDate(std::int64_t ms);
// Text made safe inside HTML elements and attribute values: & < > " ' as entities.
[[nodiscard]] std::string EscapeHtml(std::string_view text);

}  // namespace grubtide::server::RunApi
