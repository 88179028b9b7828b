/*
 * Turns a running game into a RunRecord, or puts a recorded start back and notes what the replayed
 * game does. SceneStarting opens a run and fixes the frame from which everything else is counted;
 * AfterFrame adds that frame's input, time, hold and hearts; EndPanel closes a copy of the record
 * and passes it on if it may be ranked. In a replay `current_` is the record being played and is
 * not added to, so AfterFrame returns at once and EndPanel only lists the panel.
 */
#include "game/replay/RunBook.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/SceneContract.h"
#include "game/flow/GameManager.h"
#include "game/replay/DailyChallenge.h"

namespace grubtide {

namespace {

// `frame` is the frame of the run, while `r.frame` counts the engine's frames. All fields are
// copied whatever the kind; EventsText later writes just those its op uses. Held and Hearts have
// no input kind, so AfterFrame makes those events itself.
RunEvent ToRunEvent(const engine::InputRecord& r, std::int64_t frame) {
    RunEvent e;
    e.frame = frame;
    e.finger = r.finger;
    e.position = r.position;
    e.code = r.code;
    e.value = r.value;
    e.name = r.name;
    e.ordinal = r.ordinal;
    switch (r.kind) {
        case engine::InputRecord::Kind::Down:
            e.op = RunEvent::Op::Down;
            break;
        case engine::InputRecord::Kind::Move:
            e.op = RunEvent::Op::Move;
            break;
        case engine::InputRecord::Kind::Up:
            e.op = RunEvent::Op::Up;
            break;
        case engine::InputRecord::Kind::Cancel:
            e.op = RunEvent::Op::Cancel;
            break;
        case engine::InputRecord::Kind::Back:
            e.op = RunEvent::Op::Back;
            break;
        case engine::InputRecord::Kind::KeyDown:
            e.op = RunEvent::Op::KeyDown;
            break;
        case engine::InputRecord::Kind::KeyRepeat:
            e.op = RunEvent::Op::KeyRepeat;
            break;
        case engine::InputRecord::Kind::KeyUp:
            e.op = RunEvent::Op::KeyUp;
            break;
        case engine::InputRecord::Kind::PadDown:
            e.op = RunEvent::Op::PadDown;
            break;
        case engine::InputRecord::Kind::PadUp:
            e.op = RunEvent::Op::PadUp;
            break;
        case engine::InputRecord::Kind::PadAxis:
            e.op = RunEvent::Op::PadAxis;
            break;
        case engine::InputRecord::Kind::ReleaseKeys:
            e.op = RunEvent::Op::ReleaseKeys;
            break;
        case engine::InputRecord::Kind::Away:
            e.op = RunEvent::Op::Away;
            break;
        case engine::InputRecord::Kind::Click:
            e.op = RunEvent::Op::Click;
            break;
        case engine::InputRecord::Kind::ClickBefore:
            e.op = RunEvent::Op::ClickBefore;
            break;
    }
    return e;
}

}  // namespace

RunBook::RunBook(std::string version) : version_(std::move(version)) {}

// The constructor copies the version out of `record` before the record is moved into the book, so
// these steps must keep their order.
std::shared_ptr<RunBook> RunBook::ForReplay(RunRecord record) {
    auto book = std::make_shared<RunBook>(record.version);
    book->replaying_ = true;
    book->current_ = std::move(record);
    return book;
}

void RunBook::Attach(engine::Engine& engine) {
    engine.OnSceneStarting(
        [this, &engine](const engine::SceneInfo& scene) { SceneStarting(engine, scene); });
}

void RunBook::Detach(engine::Engine& engine) {
    engine.OnSceneStarting(nullptr);
    engine.GetInput().KeepJournal(false);
}

std::int64_t RunBook::RunFrame(const engine::Engine& engine) const {
    // With a start at engine frame 1200, engine frame 1205 is run frame 5, and the frame that
    // loaded the scene is 0.
    return static_cast<std::int64_t>(engine.GetTime().FrameCount() - startFrame_);
}

void RunBook::SceneStarting(engine::Engine& engine, const engine::SceneInfo& scene) {
    engine::Input& input = engine.GetInput();
    if (replaying_) {
        // A scene that starts once the run is under way means the run left its scene (for the
        // menu, another mode or a retry) before its end panel: that game is not the record's.
        if (inRun_) {
            NoteProblem("it left " + current_.scene + " for " + scene.name + " at frame " +
                        std::to_string(RunFrame(engine)) + ", before its end panel");
            return;
        }
        // The verifier loads the recorded scene once; the clock and generator go back to where
        // the recorded run began before any of the scene's load hooks draws from them.
        if (scene.name == current_.scene) {
            engine.RestoreClock(current_.clock);
            (void)engine.GetRandom().SetState(current_.random);
            // Counting from the restored clock gives the replay the same run frames as the
            // recording.
            startFrame_ = current_.clock.frameCount;
            inRun_ = true;
        }
        return;
    }
    const bool daily = dailyChosen_ && scene.name == Scenes::kEndless;
    // The date is read once, so the generator's state and the record's date agree even if midnight
    // passes during the load.
    const std::string dailyDate = daily ? TodayUtc() : std::string();
    if (BoardOf(scene.name, dailyDate).empty()) {
        inRun_ = false;
        input.KeepJournal(false);
        return;
    }
    // This must come before State() is read below, so that the record holds the day's state and
    // not the one it replaced.
    if (daily) {
        (void)engine.GetRandom().SetState(DailyRandomState(dailyDate));
    }
    // A new run keeps the room of the last one's lists: they grow with every frame.
    std::vector<double> frameTimes = std::move(current_.frameTimes);
    std::vector<RunEvent> events = std::move(current_.events);
    frameTimes.clear();
    events.clear();
    // A fresh record also drops the last run's ticket, score and counts; the emptied lists are
    // then put back into it.
    current_ = RunRecord{};
    current_.frameTimes = std::move(frameTimes);
    current_.events = std::move(events);
    current_.version = version_;
    current_.scene = scene.name;
    current_.daily = dailyDate;
    current_.clock = engine.Clock();
    current_.random = engine.GetRandom().State();
    const GameManager* manager = GameManager::instance.Get();
    current_.heartsMode = manager != nullptr && manager->diableAd;
    current_.hearts = manager != nullptr ? manager->hearts : 0;
    current_.pointer = input.PointerPosition();
    // The starting hearts are the baseline, so AfterFrame does not take them for hearts won.
    lastHearts_ = current_.hearts;
    startFrame_ = current_.clock.frameCount;
    continues_ = 0;
    abilities_ = 0;
    rankedScore_.reset();
    unverifiable_ = input.AnyHeld() ? "a finger, key or button was already down as it started"
                    : engine.Away() ? "the player was away from the game as it started"
                                    : "";
    input.KeepJournal(true);
    inRun_ = true;
    // The number also rises for a run that cannot be verified, so a late ticket of the run before
    // no longer matches.
    ++runNumber_;
    if (onRunStarted_ && unverifiable_.empty()) {
        onRunStarted_(current_, runNumber_);
    }
}

void RunBook::SetTicket(std::uint64_t run, std::string ticket) {
    // A ticket asked for in run 3 that arrives during run 4 is dropped.
    if (!replaying_ && inRun_ && run == runNumber_) {
        current_.ticket = std::move(ticket);
    }
}

void RunBook::TakeJournal(engine::Engine& engine) {
    engine.GetInput().TakeJournal(journal_);
    for (const engine::InputRecord& r : journal_) {
        const auto frame = static_cast<std::int64_t>(r.frame - startFrame_);
        // Input from the loading frame or earlier is left out: run frames start at 1, and
        // ParseEvents refuses an event before that.
        if (r.frame > startFrame_) {
            current_.events.push_back(ToRunEvent(r, frame));
        }
    }
}

void RunBook::AfterFrame(engine::Engine& engine) {
    if (replaying_ || !inRun_) {
        return;
    }
    const std::int64_t frame = RunFrame(engine);
    if (frame < 1) {
        return;  // the frame that loaded the scene
    }
    // Input goes into the list ahead of the hold, so a held frame's events stand before its Held
    // entry.
    TakeJournal(engine);
    current_.frameTimes.push_back(engine.GetTime().UnscaledDeltaTime());
    if (engine.FrameHeld()) {
        RunEvent held;
        held.frame = frame;
        held.op = RunEvent::Op::Held;
        current_.events.push_back(held);
    }
    // Hearts won from outside the game (a rewarded ad) reach the replay before the next frame.
    if (const GameManager* manager = GameManager::instance.Get()) {
        // The event carries the new total, not the gain. Since the baseline follows losses too,
        // going from 3 to 2 and back to 3 is noted as 3.
        if (manager->hearts > lastHearts_) {
            RunEvent e;
            e.frame = frame + 1;
            e.op = RunEvent::Op::Hearts;
            e.hearts = manager->hearts;
            current_.events.push_back(e);
        }
        lastHearts_ = manager->hearts;
    }
}

void RunBook::EndPanel(engine::Engine& engine, std::int64_t score, bool newBest) {
    if (!inRun_) {
        return;
    }
    const std::int64_t frame = RunFrame(engine);
    // Later panels, after a continue, leave the ranked score as it is.
    if (!rankedScore_) {
        rankedScore_ = score;
    }
    if (replaying_) {
        panels_.push_back({frame, score});
        return;
    }
    // AfterFrame has not run for this frame yet, so the input that led to the panel is fetched
    // here.
    TakeJournal(engine);
    // The record is closed on a copy, because the game may go on and `current_` must keep growing
    // from where it was.
    RunRecord record = current_;
    // This frame's time is known; its after-frame note has not been made yet.
    record.frameTimes.push_back(engine.GetTime().UnscaledDeltaTime());
    // Hearts noted for the next frame belong after this end panel.
    std::erase_if(record.events, [frame](const RunEvent& e) { return e.frame > frame; });
    // EventsText writes steps between frames and ParseEvents refuses a negative step, so frames
    // must not go back. A stable sort keeps the order of events within one frame.
    std::stable_sort(record.events.begin(), record.events.end(),
                     [](const RunEvent& a, const RunEvent& b) { return a.frame < b.frame; });
    record.frames = frame;
    record.score = score;
    record.continues = continues_;
    record.abilities = abilities_;
    // An empty list stands for the fixed time on every frame. FrameTime of an empty record gives
    // that time, and one differing frame keeps the whole list.
    if (std::all_of(record.frameTimes.begin(), record.frameTimes.end(),
                    [](double t) { return t == RunRecord{}.FrameTime(1); })) {
        record.frameTimes.clear();
    }
    // The record is kept before the checks below, so LastRecord also has runs that are not handed
    // on.
    last_ = record;
    if (!newBest) {
        return;
    }
    if (!unverifiable_.empty()) {
        engine::Log::Warning("Run not sent for verification: " + unverifiable_);
        return;
    }
    // Continuing is the player's choice, not a fault: only said.
    if (continues_ > 0) {
        engine::Log::Info(
            "Run not sent for verification: it went on after a continue, and only its first end "
            "panel is ranked");
        return;
    }
    if (onNewBest_) {
        onNewBest_(record);
    }
}

}  // namespace grubtide
