// The run book of one run of the game: it records every run of a play scene, from the scene's
// load to each end panel, as a RunRecord (game/replay/RunRecord.h), and hands the record of a
// run that ends with a new best to whoever uploads it. In the verifier it sets the recorded
// start up instead and notes what the replayed game does.
//
// What a run depends on is taken at the scene's start (the engine's scene-start hook): the
// clock, the random generator (a daily run starts from the day's state), the hearts, the
// pointer; then every frame (AfterFrame, the runner's hook after each frame) its frame time,
// whether it was held, the raw input events and the clicks that did not come from a touch
// (engine Input's journal), and hearts won from outside the game. The game's components tell it
// of end panels, continues and ability presses.
//
// A run is not verifiable when a finger was already down as it started (its first touch began
// in the scene before); its end panels then say so in the log and nothing is uploaded.
//
// A verified board ranks the score of a run's first end panel. A continue lets the game go on,
// unranked: later end panels are not uploaded, and the replay stops at the first end panel. A
// replay that leaves its scene before that (the menu, another mode, a retry) goes another way
// and is refused there.
//
// The app makes one per run and hands it to the engine (Engine::SetService); components reach
// it with Of(). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "game/replay/RunRecord.h"

namespace grubtide {

class RunBook {
public:
    // Recording, for a build of this version text ("0.1.0 (git ...)").
    explicit RunBook(std::string version);
    // Replaying `record` (the verifier).
    [[nodiscard]] static std::shared_ptr<RunBook> ForReplay(RunRecord record);

    [[nodiscard]] static RunBook* Of(const engine::Engine& engine) {
        return engine.GetService<RunBook>();
    }

    // Hooks the engine's scene starts; Detach before the engine goes.
    void Attach(engine::Engine& engine);
    void Detach(engine::Engine& engine);
    // After every frame (recording: notes the frame).
    void AfterFrame(engine::Engine& engine);

    // The menu: whether the next "TestScene" plays today's daily challenge. The Daily button sets
    // it, the other mode buttons clear it; a retry keeps it.
    void ChooseDaily(bool daily) { dailyChosen_ = daily; }
    // The date of the daily challenge being played, or empty.
    [[nodiscard]] const std::string& Daily() const { return current_.daily; }
    // Whether a play scene's run is being recorded or replayed now.
    [[nodiscard]] bool InRun() const { return inRun_; }

    // The game's components: an end panel showed `score` (a new best of the mode or day when
    // `newBest`), the game was continued, an ability fired.
    void EndPanel(engine::Engine& engine, std::int64_t score, bool newBest);
    void Continued() { ++continues_; }
    // The score of the run's first end panel, the one its board ranks; nullopt before it.
    [[nodiscard]] std::optional<std::int64_t> RankedScore() const { return rankedScore_; }
    // Continues so far in this run (what is played after the first is unranked).
    [[nodiscard]] int Continues() const { return continues_; }
    // The run went on from a saved game (RunSave): its start is not the scene's load, so a
    // replay from the load cannot give its score, and it is not sent for verification.
    void RestoredFromSave() { unverifiable_ = "it went on from a saved game"; }
    void AbilityPressed() { ++abilities_; }

    // Recording: gets each end panel's record that is a new best (the upload).
    void OnNewBest(std::function<void(const RunRecord&)> handler) {
        onNewBest_ = std::move(handler);
    }
    // Recording: hears each verifiable run begin, with its record so far and a number for it,
    // so its ticket can be asked for (the server's proof that the run was begun online by its
    // player); SetTicket gives it to the record when that run is still the one recorded.
    void OnRunStarted(std::function<void(const RunRecord& start, std::uint64_t run)> handler) {
        onRunStarted_ = std::move(handler);
    }
    void SetTicket(std::uint64_t run, std::string ticket);
    // Recording: the record of the last end panel, if any (tests).
    [[nodiscard]] const std::optional<RunRecord>& LastRecord() const { return last_; }

    // Replay: the record being replayed, and what the replayed game did.
    struct Panel {
        std::int64_t frame = 0;
        std::int64_t score = 0;
    };
    [[nodiscard]] const RunRecord& Replayed() const { return current_; }
    [[nodiscard]] const std::vector<Panel>& Panels() const { return panels_; }
    [[nodiscard]] int AbilitiesSeen() const { return abilities_; }
    [[nodiscard]] bool ReplayStarted() const { return replaying_ && inRun_; }
    // Replay: the first thing the replay could not do as the record says, or empty.
    void NoteProblem(std::string problem) {
        if (problem_.empty()) {
            problem_ = std::move(problem);
        }
    }
    [[nodiscard]] const std::string& Problem() const { return problem_; }
    // Replay: the frame of the run now (1 = the first after the load).
    [[nodiscard]] std::int64_t RunFrame(const engine::Engine& engine) const;

private:
    void SceneStarting(engine::Engine& engine, const engine::SceneInfo& scene);
    void TakeJournal(engine::Engine& engine);

    std::string version_;
    bool replaying_ = false;
    bool dailyChosen_ = false;
    bool inRun_ = false;
    std::string unverifiable_;                  // why the run cannot be verified, or empty
    RunRecord current_;                         // the run so far (recording) or the one replayed
    std::vector<engine::InputRecord> journal_;  // the input journal's entries, room kept
    std::uint64_t startFrame_ = 0;
    int continues_ = 0;
    int abilities_ = 0;
    int lastHearts_ = 0;
    std::optional<std::int64_t> rankedScore_;
    std::vector<Panel> panels_;
    std::string problem_;
    std::optional<RunRecord> last_;
    std::function<void(const RunRecord&)> onNewBest_;
    std::function<void(const RunRecord&, std::uint64_t)> onRunStarted_;
    std::uint64_t runNumber_ = 0;
};

}  // namespace grubtide
