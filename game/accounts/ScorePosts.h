// Score posts to the game's leaderboard, through the durable outbox (services/Outbox.h): the
// outbox kind "score" with the log lines a post writes, and the game-service sign-in that the
// leaderboard calls need.
//
// A post belongs to whoever was signed in when it was made: the signed-in e-mail account (its
// uid is the entry's lane; it is sent only while that account is signed in) or, with nobody or
// only the game service's own account signed in, the game-service player (lane ""). Per post
// the log shows "Score added to Leaderboard" once it arrives, or "Score failed to add
// Leaderboard" at its first failure, each failure with a warning that says why and what
// happens next.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/AccountService.h"
#include "services/GameService.h"
#include "services/Outbox.h"

namespace grubtide {

inline constexpr const char* kScorePostKind = "score";

// The outbox handlers of score posts. Handlers that log run on the main thread (Pump).
[[nodiscard]] services::OutboxKind ScorePostKind(
    std::shared_ptr<services::GameService> game,
    std::shared_ptr<services::AccountService> accounts);

// The payload of a post of `score` to the game's leaderboard.
[[nodiscard]] nlohmann::ordered_json ScorePostPayload(std::int64_t score);

// The lane of a post made now: the signed-in e-mail account's uid, or "" (the game-service
// player) when nobody is signed in or only the game service's own account is.
[[nodiscard]] std::string ScoreOwner(const services::AccountService& accounts);

// How a delivery through the game service ended, for the outbox: sent, cut off by quitting,
// refused (dropped), held until that account signs in again, or failed (tried again later).
[[nodiscard]] services::OutboxDelivery DeliveryOf(const services::Status& status);

// Runs `then(ok)` once the game-service player is signed in (signing in first when needed, as
// the platform's social sign-in would), `then(why)` when that fails. Any thread.
void WithGamePlayer(const std::shared_ptr<services::GameService>& game,
                    std::function<void(const services::Status&)> then);

}  // namespace grubtide
