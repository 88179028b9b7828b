/*
 * Supplies the handlers with which the outbox sends queued scores to the game service and logs
 * what became of them. The send handler reads the payload that ScorePostPayload builds, chooses
 * the account's session or the game-service player by the entry's lane, and translates the
 * resulting status with DeliveryOf. The remaining handlers only log, using shared sets of entry
 * ids to keep repeated tries from repeating lines.
 */
#include "game/accounts/ScorePosts.h"

#include <set>

#include "engine/core/Log.h"
#include "game/accounts/GameServiceIds.h"

namespace grubtide {

namespace Log = engine::Log;
using services::OutboxDelivery;
using services::OutboxEntry;
using services::Result;
using services::ScoreReport;
using services::Status;
using Outcome = OutboxDelivery::Outcome;

namespace {

constexpr const char* kAdded = "Score added to Leaderboard";
constexpr const char* kFailed = "Score failed to add Leaderboard";

}  // namespace

// The order runs from the particular to the general: whatever no earlier test claims counts as
// failed and is retried. A missing sign-in is known only by its error text, which must equal
// kNotSignedInAs exactly; with anything added it would count as failed.
OutboxDelivery DeliveryOf(const Status& status) {
    if (status.IsOk()) {
        return {Outcome::kSent, {}};
    }
    if (status.IsCancelled()) {
        return {Outcome::kCutOff, status.Error()};
    }
    if (status.IsRefused()) {
        return {Outcome::kRefused, status.Error()};
    }
    if (status.Error() == services::GameService::kNotSignedInAs) {
        return {Outcome::kHeld, status.Error()};
    }
    return {Outcome::kFailed, status.Error()};
}

// The send handler looks up these same keys and types. Entries queued before a change here keep
// the old form, and send would refuse them as malformed.
nlohmann::ordered_json ScorePostPayload(std::int64_t score) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["board"] = Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard;
    payload["score"] = score;
    return payload;
}

std::string ScoreOwner(const services::AccountService& accounts) {
    const services::UserPtr user = accounts.CurrentUser();
    return user != nullptr && user->IsValid() && !user->email.empty() ? user->uid : std::string();
}

// `then` may run before this returns, on the caller's thread, when the player is already signed
// in; otherwise it is handed to Authenticate. Callers must cope with both.
void WithGamePlayer(const std::shared_ptr<services::GameService>& game,
                    std::function<void(const Status&)> then) {
    if (game->IsAuthenticated()) {
        then(Status::Ok());
        return;
    }
    game->Authenticate(std::move(then));
}

services::OutboxKind ScorePostKind(std::shared_ptr<services::GameService> game,
                                   std::shared_ptr<services::AccountService> accounts) {
    // Posts whose Part line was written in this run: one line per post, however many tries.
    auto told = std::make_shared<std::set<std::uint64_t>>();
    const auto tellFailedOnce = [told](const OutboxEntry& entry) {
        if (told->insert(entry.id).second) {
            Log::Info(kFailed);
        }
    };
    services::OutboxKind kind;
    kind.send = [game, accounts](const OutboxEntry& entry,
                                 std::function<void(OutboxDelivery)> done) {
        const auto board = entry.payload.find("board");
        const auto score = entry.payload.find("score");
        // Checked before get, which throws on a wrong type. The post is refused rather than failed
        // because trying it again could not mend its payload.
        if (board == entry.payload.end() || !board->is_string() || score == entry.payload.end() ||
            !score->is_number_integer()) {
            done({Outcome::kRefused, "the queued post is malformed"});
            return;
        }
        const std::string boardId = board->get<std::string>();
        const std::int64_t value = score->get<std::int64_t>();
        auto finish = [done](const Result<ScoreReport>& report) {
            done(DeliveryOf(report.status));
        };
        if (!entry.lane.empty()) {
            // The account's own post: only its session may send it.
            if (!accounts->TokenFor(entry.lane)) {
                done({Outcome::kHeld, services::GameService::kNotSignedInAs});
                return;
            }
            game->ReportScore(boardId, value, finish, entry.lane);
            return;
        }
        WithGamePlayer(game, [game, boardId, value, finish, done](const Status& signedIn) {
            // A failed sign-in goes through DeliveryOf like a failed report, so a cancelled one
            // counts as cut off, not as a failed try.
            if (!signedIn.IsOk()) {
                done(DeliveryOf(signedIn));
                return;
            }
            game->ReportScore(boardId, value, finish);
        });
    };
    kind.sent = [told](const OutboxEntry& entry) {
        // Marks the post as told, so no failure line can follow its success. A post that failed
        // earlier still gets the success line, as the insert's result is not looked at.
        told->insert(entry.id);
        Log::Info(kAdded);
    };
    kind.refused = [tellFailedOnce](const OutboxEntry& entry, const std::string& why) {
        tellFailedOnce(entry);
        Log::Warning("Score post refused by the server: " + why + "; it is dropped");
    };
    kind.failed = [tellFailedOnce](const OutboxEntry& entry, const std::string& why,
                                   std::chrono::seconds retryIn) {
        tellFailedOnce(entry);
        Log::Warning("Score post failed: " + why + "; it stays queued and is tried again in " +
                     std::to_string(retryIn.count()) + " s");
    };
    // A set apart from `told`, so that waiting for a sign-in does not use up the post's one
    // failure line.
    auto heldTold = std::make_shared<std::set<std::uint64_t>>();
    kind.held = [heldTold](const OutboxEntry& entry, const std::string& why) {
        if (heldTold->insert(entry.id).second) {
            Log::Warning("Score post waits for its player " + entry.lane + " to sign in again (" +
                         why + ")");
        }
    };
    kind.cutOff = [](const OutboxEntry&, const std::string& why) {
        Log::Warning("Score post cut off by quitting (" + why +
                     "); it stays queued for the next start");
    };
    return kind;
}

}  // namespace grubtide
