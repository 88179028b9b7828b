// Uploads of run records to be verified by replay, through the durable outbox
// (services/Outbox.h): the outbox kind "run". A run belongs to whoever was signed in when it
// ended, as a score post does (game/accounts/ScorePosts.h), so it waits for that account to sign
// in again; offline it stays queued and goes out later. The log says when a run has been sent
// ("Run sent for verification: ...") and why one was refused by the server; a refusal is also
// kept for the leaderboard to show (game/replay/RunRefusals.h).
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "services/AccountService.h"
#include "services/GameService.h"
#include "services/Outbox.h"

namespace grubtide {

struct RunRecord;
class RunRefusals;

inline constexpr const char* kRunUploadKind = "run";

// The outbox handlers of run uploads. Handlers that log run on the main thread (Pump); they
// note refusals and taken runs in `refusals` (optional).
[[nodiscard]] services::OutboxKind RunUploadKind(std::shared_ptr<services::GameService> game,
                                                 std::shared_ptr<services::AccountService> accounts,
                                                 std::shared_ptr<RunRefusals> refusals = nullptr);

// The payload of an upload of `record`.
[[nodiscard]] nlohmann::ordered_json RunUploadPayload(const RunRecord& record);

}  // namespace grubtide
