/*
 * Plays a recorded run back into the engine in place of live input and a live clock. Start checks
 * that the scene and game mode match the record and restores the hearts and the pointer;
 * PollEvents then delivers the events due for the coming frame, and FrameTime gives that frame's
 * recorded time. The record and the frame count come from the shared RunBook. The cursor next_
 * moves only forward through the events, so an instance plays its record once.
 */
#include "game/replay/ReplayPlatform.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "game/flow/GameManager.h"
#include "game/replay/RunBook.h"

namespace grubtide {

ReplayPlatform::ReplayPlatform(std::shared_ptr<RunBook> book) : book_(std::move(book)) {}

bool ReplayPlatform::Start(engine::Engine& engine, std::string* error) {
    const RunRecord& record = book_->Replayed();
    if (!book_->ReplayStarted()) {
        *error = "the recorded scene \"" + record.scene + "\" did not start";
        return false;
    }
    GameManager* manager = GameManager::instance.Get();
    // A missing manager counts as free mode. The modes show different controls on the end panel,
    // so in the wrong one a recorded click could find no button.
    if ((manager != nullptr && manager->diableAd) != record.heartsMode) {
        *error = record.heartsMode ? "the run was played in hearts mode, this build is free mode"
                                   : "the run was played in free mode, this build is hearts mode";
        return false;
    }
    if (manager != nullptr) {
        manager->hearts = record.hearts;
    }
    // The pointer stood where the recorded run left it (only the position changes).
    engine.GetInput().PointerMove(-1, record.pointer);
    return true;
}

// The ordinal counts from 0 among the active buttons of that name in the engine's object order, so
// 1 means the second. Namesakes without a Button are not counted. A click that fails is noted in
// the book and the replay goes on.
void ReplayPlatform::ClickRecorded(engine::Engine& engine, const std::string& name, int ordinal,
                                   std::int64_t frame) {
    int seen = 0;
    for (const auto& o : engine.Objects()) {
        if (o->name != name || !o->ActiveInHierarchy() || o->IsDestroying()) {
            continue;
        }
        engine::Button* button = o->GetComponent<engine::Button>();
        if (button == nullptr) {
            continue;
        }
        if (seen++ == ordinal) {
            if (!button->Click()) {
                book_->NoteProblem("at frame " + std::to_string(frame) + " the button \"" + name +
                                   "\" could not be clicked");
            }
            // Leaves at once, since the click may have changed the list being walked.
            return;
        }
    }
    book_->NoteProblem("at frame " + std::to_string(frame) + " there was no button \"" + name +
                       "\" to click");
}

bool ReplayPlatform::PollEvents(engine::Engine& engine) {
    const RunRecord& record = book_->Replayed();
    // Events are delivered for the frame about to run: with RunFrame at 41, those of frame 42 are
    // due now.
    const std::int64_t coming = book_->RunFrame(engine) + 1;
    engine::Input& input = engine.GetInput();
    // Starts false in each poll, so a held frame needs its own Held event: with events at 42 and
    // 43 but none at 44, the hold ends at 44.
    bool held = false;
    while (next_ < record.events.size() && record.events[next_].frame <= coming) {
        const RunEvent& e = record.events[next_++];
        if (e.frame < coming) {
            continue;  // parsed records keep frame order; nothing is left behind
        }
        switch (e.op) {
            case RunEvent::Op::Down:
                input.PointerDown(e.finger, e.position);
                break;
            case RunEvent::Op::Move:
                input.PointerMove(e.finger, e.position);
                break;
            case RunEvent::Op::Up:
                input.PointerUp(e.finger);
                break;
            case RunEvent::Op::Cancel:
                input.PointerCancel(e.finger);
                break;
            case RunEvent::Op::Back:
                input.PressBack();
                break;
            case RunEvent::Op::KeyDown:
            case RunEvent::Op::KeyRepeat:
                input.KeyDown(static_cast<engine::Key>(e.code), e.op == RunEvent::Op::KeyRepeat);
                break;
            case RunEvent::Op::KeyUp:
                input.KeyUp(static_cast<engine::Key>(e.code));
                break;
            case RunEvent::Op::PadDown:
                input.PadButtonDown(static_cast<engine::PadButton>(e.code));
                break;
            case RunEvent::Op::PadUp:
                input.PadButtonUp(static_cast<engine::PadButton>(e.code));
                break;
            case RunEvent::Op::PadAxis:
                input.SetPadAxis(static_cast<engine::PadAxis>(e.code), e.value);
                break;
            case RunEvent::Op::ReleaseKeys:
                input.ReleaseKeysAndPad();
                break;
            case RunEvent::Op::Away:
                engine.SetAway(e.value != 0.0f);
                break;
            case RunEvent::Op::ClickBefore:
                // Clicks within this poll, while Click below goes through Dispatch.
                ClickRecorded(engine, e.name, e.ordinal, e.frame);
                break;
            case RunEvent::Op::Click:
                // Name, ordinal and frame are copied, so the callback needs no reference to the
                // event. The platform and the engine are not copied and must outlive it.
                engine.Dispatch([this, &engine, name = e.name, ordinal = e.ordinal,
                                 frame = e.frame] { ClickRecorded(engine, name, ordinal, frame); });
                break;
            case RunEvent::Op::Hearts:
                if (GameManager* manager = GameManager::instance.Get()) {
                    manager->hearts = e.hearts;
                }
                break;
            case RunEvent::Op::Held:
                held = true;
                break;
        }
    }
    // The recorded run's overlay stood over the game for these frames: an object of no controls
    // holds it here, so the frames stand still as they did and taps reach nothing.
    if (held && engine.Holder() == nullptr) {
        // Created on first need and used again for later holds.
        if (!holder_) {
            holder_ = engine::Ref<engine::GameObject>(engine.CreateObject("Replay Hold"));
        }
        engine.Hold(*holder_);
    } else if (!held && holder_ && engine.Holder() == holder_.Get()) {
        // Only the replay's own hold is released; one by another object stays.
        engine.Release(*holder_);
    }
    return true;
}

double ReplayPlatform::FrameTime(engine::Engine& engine) {
    // Adds one as PollEvents does, so time and input belong to the same frame.
    return book_->Replayed().FrameTime(book_->RunFrame(engine) + 1);
}

bool ReplayPlatform::Screenshot(engine::Engine& /*engine*/, const std::string& path,
                                std::string* error) {
    *error = "cannot write the screenshot \"" + path + "\": a replay draws nothing";
    return false;
}

}  // namespace grubtide
