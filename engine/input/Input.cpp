/*
 * Turns raw events into stable per-frame and per-step views. Event methods only set raw and
 * pending state on fingers, keys and buttons; BeginFrame turns that into phases and pressed, held
 * and repeated flags, so queries stay constant until the next frame. BeginStep then derives a
 * step's touch list from the frame's, adding a carried release or hiding one already seen.
 * BeginFrame must come before the frame's steps, and EndStep switches the queries back to the
 * frame list.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

// A new entry is not down until the caller marks it. The reference holds only until fingers_ next
// grows or is erased from.
Input::Finger& Input::FingerFor(int id) {
    for (auto& f : fingers_) {
        if (f.id == id) {
            return f;
        }
    }
    fingers_.push_back(Finger{id, {}, false, false, false, false, false});
    return fingers_.back();
}

void Input::KeepJournal(bool on) {
    journaling_ = on;
    journal_.clear();
}

void Input::TakeJournal(std::vector<InputRecord>& out) {
    out.clear();
    out.swap(journal_);
}

void Input::Journal(InputRecord::Kind kind, int finger, Vec2 position, int code, float value) {
    if (journaling_) {
        // BeginFrame increments frames_ first, so an event arriving when it is 41 is applied in,
        // and stamped with, frame 42.
        journal_.push_back(InputRecord{frames_ + 1, kind, finger, position, code, value, {}, 0});
    }
}

void Input::NoteClick(std::string name, int ordinal, bool inFrame) {
    if (journaling_) {
        journal_.push_back(
            InputRecord{inFrame ? frames_ : frames_ + 1,
                        inFrame ? InputRecord::Kind::Click : InputRecord::Kind::ClickBefore,
                        0,
                        {},
                        0,
                        0.0f,
                        std::move(name),
                        ordinal});
    }
}

void Input::PointerDown(int fingerId, Vec2 position) {
    // Journaled before the check below, so a replay feeds the ignored presses too and takes the
    // same path.
    Journal(InputRecord::Kind::Down, fingerId, position);
    Finger& f = FingerFor(fingerId);
    if (f.down && !f.upPending && !f.cancelled) {
        return;  // already down
    }
    f.cancelled = false;  // cancelled and pressed again before a frame: a new press
    f.down = true;
    f.began = true;
    // A press that follows a release in the same gap restarts the finger: the next frame shows
    // Began, not Ended.
    f.upPending = false;
    f.position = position;
    pointer_ = position;
}

void Input::PointerMove(int fingerId, Vec2 position) {
    Journal(InputRecord::Kind::Move, fingerId, position);
    for (auto& f : fingers_) {
        if (f.id == fingerId && f.down) {
            // Stays set once the finger has moved, even if it is back where it started when the
            // frame begins.
            f.moved = f.moved || !(f.position == position);
            f.position = position;
        }
    }
    // Updated with no finger down as well, so a hovering mouse is tracked.
    pointer_ = position;
}

void Input::PointerUp(int fingerId) {
    Journal(InputRecord::Kind::Up, fingerId, {});
    for (auto& f : fingers_) {
        if (f.id == fingerId && f.down) {
            // down stays true so that the next BeginFrame still lists the finger, now as Ended.
            f.upPending = true;
        }
    }
}

void Input::PointerCancel(int fingerId) {
    Journal(InputRecord::Kind::Cancel, fingerId, {});
    for (auto& f : fingers_) {
        if (f.id == fingerId && f.down) {
            f.cancelled = true;
        }
    }
}

void Input::Press(Control& c, bool repeat) {
    if (repeat) {
        c.repeatPending = c.down;  // a repeat of a key we never saw go down is not a press
        return;
    }
    if (!c.down) {
        c.down = true;
        // Kept apart from down, so a key released before the next frame still counts as pressed.
        c.downPending = true;
    }
}

// Moves raw state into the frame's view and uses up the pending edges. A key that went down and up
// between two frames gives pressed true and held false, and the next latch clears pressed.
void Input::Latch(Control& c) {
    c.pressed = c.downPending;
    c.repeated = c.downPending || c.repeatPending;
    c.held = c.down;
    c.downPending = false;
    c.repeatPending = false;
}

void Input::KeyDown(Key key, bool repeat) {
    Journal(repeat ? InputRecord::Kind::KeyRepeat : InputRecord::Kind::KeyDown, 0, {},
            static_cast<int>(key));
    Press(keys_[Index(key)], repeat);
    controlsChanged_ = true;
}

void Input::KeyUp(Key key) {
    Journal(InputRecord::Kind::KeyUp, 0, {}, static_cast<int>(key));
    keys_[Index(key)].down = false;
    controlsChanged_ = true;
}

void Input::PadButtonDown(PadButton button) {
    Journal(InputRecord::Kind::PadDown, 0, {}, static_cast<int>(button));
    Press(pad_[Index(button)], false);
    controlsChanged_ = true;
}

void Input::PadButtonUp(PadButton button) {
    Journal(InputRecord::Kind::PadUp, 0, {}, static_cast<int>(button));
    pad_[Index(button)].down = false;
    controlsChanged_ = true;
}

void Input::SetPadAxis(PadAxis axis, float value) {
    Journal(InputRecord::Kind::PadAxis, 0, {}, static_cast<int>(axis), value);
    axesRaw_[Index(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::ReleaseKeysAndPad() {
    Journal(InputRecord::Kind::ReleaseKeys, 0, {});
    for (Control& c : keys_) {
        // downPending is left alone, so a press made since the last frame still shows once.
        c.down = false;
    }
    for (Control& c : pad_) {
        c.down = false;
    }
    controlsChanged_ = true;
    axesRaw_.fill(0.0f);
}

// A lifted finger still counts until the BeginFrame that shows it as Ended, because down is
// cleared there.
bool Input::AnyHeld() const {
    const auto down = [](const Control& c) { return c.down; };
    return std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.down; }) ||
           std::any_of(keys_.begin(), keys_.end(), down) ||
           std::any_of(pad_.begin(), pad_.end(), down) ||
           std::any_of(axesRaw_.begin(), axesRaw_.end(), [](float v) { return v != 0.0f; });
}

void Input::PressBack() {
    Journal(InputRecord::Kind::Back, 0, {});
    backPending_ = true;
}

void Input::BeginFrame() {
    ++frames_;
    // A release that no physics step saw is handed to the next frame's first step, once; an
    // unused carry does not outlive that frame.
    carried_.reset();
    // Reads the previous frame's list, step count and frozen flag, so it must run before they are
    // reset below. Only the first touch can be carried.
    if (stepsThisFrame_ == 0 && !frozen_ && !frame_.empty() &&
        frame_.front().phase == TouchPhase::Ended) {
        carried_ = frame_.front();
    }
    stepsThisFrame_ = 0;
    frozen_ = false;
    releaseSeen_ = false;
    back_ = backPending_;
    backPending_ = false;
    anyPressed_ = false;
    // Latching walks every key and button. With no key or button event since the last latch and
    // no press or repeat for it to clear, it would leave them as they are: most frames.
    if (controlsChanged_ || latchedEdges_) {
        // Recomputed by this pass. A press latched in frame 5 sets it, so frame 6 latches again
        // without any event to clear pressed, and frame 7 can skip the walk.
        latchedEdges_ = false;
        for (Control& c : keys_) {
            Latch(c);
            anyPressed_ = anyPressed_ || c.repeated;
            latchedEdges_ = latchedEdges_ || c.pressed || c.repeated;
        }
        for (Control& c : pad_) {
            Latch(c);
            anyPressed_ = anyPressed_ || c.pressed;
            latchedEdges_ = latchedEdges_ || c.pressed || c.repeated;
        }
        controlsChanged_ = false;
    }
    // Axes have no edges to clear and do not set controlsChanged_, so they are copied every frame.
    axes_ = axesRaw_;

    // Cancelled fingers leave before the frame is shown: no phase of theirs is seen again.
    std::erase_if(fingers_, [](const Finger& f) { return f.cancelled; });

    frame_.clear();
    for (auto& f : fingers_) {
        if (!f.down) {
            continue;
        }
        Touch t{f.id, f.position, TouchPhase::Stationary};
        if (f.began) {
            t.phase = TouchPhase::Began;  // a tap inside one frame ends in the next one
        } else if (f.upPending) {
            // Wins over Moved; a last movement before the release still shows in the position.
            t.phase = TouchPhase::Ended;
        } else if (f.moved) {
            t.phase = TouchPhase::Moved;
        }
        frame_.push_back(t);
        // upPending is kept: for a tap shown as Began it makes the next frame show Ended.
        f.began = false;
        f.moved = false;
    }
    // Fingers that were shown as ended are gone now.
    for (auto& f : fingers_) {
        // Looks at what was shown rather than at upPending, which is also set for a tap that has
        // only shown Began so far.
        bool shownEnded = false;
        for (auto& t : frame_) {
            shownEnded = shownEnded || (t.fingerId == f.id && t.phase == TouchPhase::Ended);
        }
        if (shownEnded) {
            f.down = false;
            f.upPending = false;
        }
    }
    // Later fingers move up one place, so a touch's index can change between frames while its id
    // does not.
    std::erase_if(fingers_, [](const Finger& f) { return !f.down; });
}

void Input::BeginStep() {
    step_ = frame_;
    if (carried_) {
        // Put in front so that step code finds the release as touch 0; the reset keeps a second
        // step from getting it again.
        step_.insert(step_.begin(), *carried_);
        carried_.reset();
    } else if (releaseSeen_) {
        // With two steps in a frame, the first shows the Ended touch and sets releaseSeen_, and
        // the second drops it here.
        std::erase_if(step_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    }
    releaseSeen_ = releaseSeen_ || std::any_of(step_.begin(), step_.end(), [](const Touch& t) {
                       return t.phase == TouchPhase::Ended;
                   });
    // Tells the next BeginFrame that a step saw this frame's touches, so nothing is carried over.
    ++stepsThisFrame_;
    inStep_ = true;
}

}  // namespace engine
