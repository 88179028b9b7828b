#include "game/replay/Verifier.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/replay/DailyChallenge.h"
#include "game/replay/ReplayPlatform.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"

namespace grubtide {

std::string Verdict::ToJson() const {
    nlohmann::ordered_json j;
    j["accepted"] = accepted;
    j["reason"] = reason;
    j["score"] = score;
    j["frames"] = frames;
    return j.dump();
}

namespace {

Verdict Refused(std::string reason, bool badRecord = false) {
    Verdict v;
    v.reason = std::move(reason);
    v.badRecord = badRecord;
    return v;
}

Verdict Judge(const RunRecord& record, const RunBook& book, std::int64_t framesRun) {
    Verdict v;
    v.frames = framesRun;
    const std::vector<RunBook::Panel>& panels = book.Panels();
    if (!panels.empty()) {
        v.score = panels.front().score;
    }
    if (!book.Problem().empty()) {
        v.reason = "the replay went another way: " + book.Problem();
        return v;
    }
    if (panels.empty()) {
        v.reason = "the replayed game did not reach the end panel by frame " +
                   std::to_string(record.frames);
        return v;
    }
    // The replay stops at the first end panel: the one a board ranks.
    const RunBook::Panel& first = panels.front();
    if (first.frame != record.frames) {
        v.reason = "the replayed game reached its end panel at frame " +
                   std::to_string(first.frame) + " with " + std::to_string(first.score) +
                   " points, not at frame " + std::to_string(record.frames);
        return v;
    }
    if (first.score != record.score) {
        v.reason = "the replayed game scored " + std::to_string(first.score) +
                   ", not the claimed " + std::to_string(record.score);
        return v;
    }
    if (book.AbilitiesSeen() != record.abilities) {
        v.reason = "the replayed game fired " + std::to_string(book.AbilitiesSeen()) +
                   " abilities, the record says " + std::to_string(record.abilities);
        return v;
    }
    v.accepted = true;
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

    engine::RunnerOptions run;
    run.scene = record->scene;
    run.frames =
        options.stopAfter > 0 ? std::min(options.stopAfter, record->frames) : record->frames;
    run.dumpPath = options.dumpPath;
    run.contentDir = options.contentDir;
    run.prefDir = options.prefDir;
    engine::RunnerSetup setup;
    setup.app = GameIdentity();
    setup.registerComponents = RegisterGameComponents;
    setup.contentDirs = options.contentDirs;
    // Not a window: the replay platform stands in for one, fed by the record.
    setup.windowPlatform = [book](const engine::RunnerOptions& /*options*/,
                                  std::string* /*error*/) {
        return std::unique_ptr<engine::Platform>(std::make_unique<ReplayPlatform>(book));
    };
    setup.onEngineCreated = [book](engine::Engine& engine, const engine::RunnerOptions&) {
        engine.SetService(book);
        book->Attach(engine);
    };
    setup.onEngineDestroying = [book](engine::Engine& engine) { book->Detach(engine); };

    engine::RunResult failure;
    std::unique_ptr<engine::RunSession> session =
        engine::RunSession::Start(std::move(run), setup, &failure);
    if (session == nullptr) {
        return Refused("the run could not be replayed: " + failure.message);
    }
    // Played up to the first end panel, or to where the replay went another way: nothing after
    // either can change the verdict.
    std::int64_t framesRun = 0;
    while (session->Frame()) {
        ++framesRun;
        if (!book->Panels().empty() || !book->Problem().empty()) {
            break;
        }
    }
    const engine::RunResult result = session->Finish();
    if (result.exitCode != engine::kExitOk) {
        return Refused("the replay failed: " + result.message);
    }
    return Judge(*record, *book, framesRun);
}

}  // namespace grubtide
