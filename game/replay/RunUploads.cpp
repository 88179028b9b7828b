/*
 * Turns a finished run into an outbox payload and supplies the callbacks that send it and report
 * how that went. Sending checks the payload, picks the player to upload as, and hands one delivery
 * outcome to done, at once or when the upload answers. The other callbacks log the result, and
 * those for taken and refused runs also update the list of refusals when there is one.
 */
#include "game/replay/RunUploads.h"

#include "engine/core/Log.h"
#include "game/accounts/ScorePosts.h"
#include "game/replay/RunRecord.h"
#include "game/replay/RunRefusals.h"

namespace grubtide {

namespace Log = engine::Log;
using services::OutboxDelivery;
using services::OutboxEntry;
using services::Result;
using services::RunState;
using services::Status;
using Outcome = OutboxDelivery::Outcome;

namespace {

// The board and claimed score of a queued run ("" and 0 when it is malformed).
std::pair<std::string, std::int64_t> BoardAndScore(const OutboxEntry& entry) {
    const auto record = entry.payload.find("record");
    if (record == entry.payload.end() || !record->is_object()) {
        return {"", 0};
    }
    return {BoardOf(record->value("scene", std::string()), record->value("daily", std::string())),
            record->value("score", std::int64_t{0})};
}

std::string Describe(const OutboxEntry& entry) {
    const auto [board, score] = BoardAndScore(entry);
    return board.empty() ? "a run" : board + " run of " + std::to_string(score) + " points";
}

}  // namespace

// The record's text is parsed back so it nests as an object, not a string; ordered_json keeps the
// field order ToJson wrote, where plain json would sort by name.
nlohmann::ordered_json RunUploadPayload(const RunRecord& record) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["record"] = nlohmann::ordered_json::parse(record.ToJson());
    return payload;
}

services::OutboxKind RunUploadKind(std::shared_ptr<services::GameService> game,
                                   std::shared_ptr<services::AccountService> accounts,
                                   std::shared_ptr<RunRefusals> refusals) {
    services::OutboxKind kind;
    kind.send = [game, accounts](const OutboxEntry& entry,
                                 std::function<void(OutboxDelivery)> done) {
        const auto record = entry.payload.find("record");
        if (record == entry.payload.end() || !record->is_object()) {
            done({Outcome::kRefused, "the queued run is malformed"});
            return;
        }
        auto finish = [done](const Result<RunState>& sent) { done(DeliveryOf(sent.status)); };
        if (!entry.lane.empty()) {
            // A run with a lane goes up only as that player. Without their token it is held, not
            // refused, and is not sent under another player.
            if (!accounts->TokenFor(entry.lane)) {
                done({Outcome::kHeld, services::GameService::kNotSignedInAs});
                return;
            }
            game->UploadRun(entry.key, *record, finish, entry.lane);
            return;
        }
        // The key and record are copied into the callback because entry is only a reference and
        // sign-in may finish after send has returned. A failed sign-in becomes the delivery's
        // outcome, with no upload tried.
        WithGamePlayer(
            game, [game, key = entry.key, record = *record, finish, done](const Status& signedIn) {
                if (!signedIn.IsOk()) {
                    done(DeliveryOf(signedIn));
                    return;
                }
                game->UploadRun(key, record, finish);
            });
    };
    kind.sent = [refusals](const OutboxEntry& entry) {
        Log::Info("Run sent for verification: " + Describe(entry));
        if (refusals != nullptr) {
            refusals->Taken(BoardAndScore(entry).first);
        }
    };
    kind.refused = [refusals](const OutboxEntry& entry, const std::string& why) {
        Log::Warning("Run refused by the server: " + Describe(entry) + ": " + why +
                     "; it is dropped");
        if (refusals != nullptr) {
            // A malformed entry gives board "", which has no tab, so Refused ignores it and only
            // the warning remains.
            const auto [board, score] = BoardAndScore(entry);
            refusals->Refused(board, score, why);
        }
    };
    // Leaves the refusals alone, as does cutOff: the run is still queued and may yet be taken.
    kind.failed = [](const OutboxEntry& entry, const std::string& why,
                     std::chrono::seconds retryIn) {
        Log::Warning("Run upload failed: " + Describe(entry) + ": " + why +
                     "; it stays queued and is tried again in " + std::to_string(retryIn.count()) +
                     " s");
    };
    kind.cutOff = [](const OutboxEntry& entry, const std::string& why) {
        Log::Warning("Run upload cut off by quitting (" + why + "): " + Describe(entry) +
                     " stays queued for the next start");
    };
    return kind;
}

}  // namespace grubtide
