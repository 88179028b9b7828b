/*
 * Builds the engine session that plays a record again and puts into words how the replayed game
 * differs from it. StartReplay gives one shared book three roles: source of the platform, service
 * of the engine and listener to its scene starts. The book thus sets up the recorded start and
 * gathers panels, ability presses and problems as frames are played. Parting only reads what the
 * book has gathered so far, so it can be asked again after further frames.
 */
#include "game/replay/ReplaySession.h"

#include "engine/core/Engine.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/replay/ReplayPlatform.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"

namespace grubtide {

std::unique_ptr<engine::RunSession> StartReplay(const ReplayOptions& options,
                                                const std::shared_ptr<RunBook>& book,
                                                engine::RunResult* failure) {
    const RunRecord& record = book->Replayed();
    engine::RunnerOptions run;
    run.scene = record.scene;
    run.frames = options.frames > 0 ? options.frames : record.frames;
    run.dumpPath = options.dumpPath;
    run.contentDir = options.contentDir;
    run.prefDir = options.prefDir;
    engine::RunnerSetup setup;
    setup.app = GameIdentity();
    setup.registerComponents = RegisterGameComponents;
    setup.contentDirs = options.contentDirs;
    // Not a window: the replay's platform stands in for one, fed by the record.
    setup.windowPlatform = [book, make = options.platform](const engine::RunnerOptions& /*run*/,
                                                           std::string* /*error*/) {
        return make ? make(book)
                    : std::unique_ptr<engine::Platform>(std::make_unique<ReplayPlatform>(book));
    };
    // The book's scene-start hook has to be in place before the scene loads, since that hook puts
    // the clock and generator back.
    setup.onEngineCreated = [book](engine::Engine& engine, const engine::RunnerOptions&) {
        engine.SetService(book);
        book->Attach(engine);
    };
    // The hook holds the engine by reference and the book by plain pointer, so it is cleared while
    // both still exist.
    setup.onEngineDestroying = [book](engine::Engine& engine) { book->Detach(engine); };
    return engine::RunSession::Start(std::move(run), setup, failure);
}

std::string Parting(const RunRecord& record, const RunBook& book, std::int64_t framesPlayed,
                    bool over) {
    // A noted problem comes first because it is the cause: a missed click also shifts the later
    // frame and score.
    if (!book.Problem().empty()) {
        return "the replay went another way: " + book.Problem();
    }
    const std::vector<RunBook::Panel>& panels = book.Panels();
    if (panels.empty()) {
        // With 600 recorded frames, a missing panel is no parting after 599 frames unless `over`,
        // and is one after 600.
        if (over || framesPlayed >= record.frames) {
            return "the replayed game did not reach the end panel by frame " +
                   std::to_string(record.frames);
        }
        return {};
    }
    // The first end panel is the one a board ranks, and where a record ends.
    const RunBook::Panel& first = panels.front();
    if (first.frame != record.frames) {
        return "the replayed game reached its end panel at frame " + std::to_string(first.frame) +
               " with " + std::to_string(first.score) + " points, not at frame " +
               std::to_string(record.frames);
    }
    if (first.score != record.score) {
        return "the replayed game scored " + std::to_string(first.score) + ", not the claimed " +
               std::to_string(record.score);
    }
    if (book.AbilitiesSeen() != record.abilities) {
        return "the replayed game fired " + std::to_string(book.AbilitiesSeen()) +
               " abilities, the record says " + std::to_string(record.abilities);
    }
    return {};
}

}  // namespace grubtide
