/*
 * Decides whether a run record is genuine by replaying it and comparing the outcome. VerifyRun
 * first tests the record's own claims, which needs no engine, then plays frames until the first
 * end panel or a problem, and leaves the verdict to Judge. The RunBook is shared between the
 * replay, which fills it, and Judge, which reads it.
 */
#include "game/replay/Verifier.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/runner/Runner.h"
#include "game/replay/DailyChallenge.h"
#include "game/replay/ReplaySession.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"

namespace grubtide {

// The ordered type keeps the keys in the order written here; badRecord is not part of the text.
std::string Verdict::ToJson() const {
    nlohmann::ordered_json j;
    j["accepted"] = accepted;
    j["reason"] = reason;
    j["score"] = score;
    j["frames"] = frames;
    return j.dump();
}

namespace {

// accepted, score and frames keep their defaults: false, 0 and 0.
Verdict Refused(std::string reason, bool badRecord = false) {
    Verdict v;
    v.reason = std::move(reason);
    v.badRecord = badRecord;
    return v;
}

Verdict Judge(const RunRecord& record, const RunBook& book, std::int64_t framesRun) {
    Verdict v;
    v.frames = framesRun;
    if (!book.Panels().empty()) {
        // Set before judging, so a refused run also reports the score its replay reached.
        v.score = book.Panels().front().score;
    }
    // An empty reason is what accepts the run. The replay is over here, unlike in the viewer,
    // which asks after each frame.
    v.reason = Parting(record, book, framesRun, /*over=*/true);
    v.accepted = v.reason.empty();
    return v;
}

}  // namespace

Verdict VerifyRun(std::string_view recordText, const VerifyOptions& options) {
    std::string why;
    std::optional<RunRecord> record = RunRecord::Parse(recordText, &why);
    if (!record) {
        return Refused("the record is not valid: " + why, true);
    }
    if (record->version != options.version) {
        return Refused("the run was recorded by version " + record->version +
                           "; this server checks runs of version " + options.version,
                       true);
    }
    // A maxFrames of 0 turns this test off.
    if (options.maxFrames > 0 && record->frames > options.maxFrames) {
        return Refused("the run has " + std::to_string(record->frames) + " frames, more than the " +
                           std::to_string(options.maxFrames) + " a run may have",
                       true);
    }
    if (record->continues > 0) {
        return Refused(kContinuedRun, true);
    }
    if (!record->daily.empty() && record->random != DailyRandomState(record->daily)) {
        return Refused("the daily challenge of " + record->daily +
                           " starts from that day's game, and this record starts from another",
                       true);
    }
    const std::shared_ptr<RunBook> book = RunBook::ForReplay(*record);
    ReplayOptions replay;
    replay.contentDir = options.contentDir;
    replay.contentDirs = options.contentDirs;
    replay.prefDir = options.prefDir;
    replay.dumpPath = options.dumpPath;
    // A stopAfter of 500 on a record of 300 frames gives 300; without one, 0 is passed on.
    replay.frames = options.stopAfter > 0 ? std::min(options.stopAfter, record->frames) : 0;
    engine::RunResult failure;
    std::unique_ptr<engine::RunSession> session = StartReplay(replay, book, &failure);
    if (session == nullptr) {
        return Refused("the run could not be replayed: " + failure.message);
    }
    // Played up to the first end panel, or to where the replay went another way: nothing after
    // either can change the verdict.
    std::int64_t framesRun = 0;
    while (session->Frame()) {
        // Counted before the test, so the frame that brought up the panel is included.
        ++framesRun;
        if (!book->Panels().empty() || !book->Problem().empty()) {
            break;
        }
    }
    // Finish is called after an early break too, and a failed replay is refused before anything in
    // the book is judged.
    const engine::RunResult result = session->Finish();
    if (result.exitCode != engine::kExitOk) {
        return Refused("the replay failed: " + result.message);
    }
    return Judge(*record, *book, framesRun);
}

}  // namespace grubtide
