// Touch, key and gamepad input with phases, fed by a platform layer or a script.
//
// Positions are screen coordinates of the logical play field (1080x1920, origin top left).
// The first finger down is touch 0 for as long as it stays down. On desktop the platform layer
// presents the left mouse button as finger 0.
//
// Phases belong to the frame. Physics-step code sees each phase change once: a release in a
// frame without a physics step is shown to the next frame's first step as touch 0 in phase
// Ended (once; not when the frame ran no step because the time scale was 0), and when one frame
// runs two steps only the first sees the release. Only the release is carried over; nothing
// else is buffered.
//
// Keys and gamepad controls (engine/input/Keys.h) belong to the frame too: a key is held from
// the frame after its down event to the frame after its up event, and pressed in the first of
// those frames (also when down and up came between the same two frames). Several gamepads act
// as one: a button is held while any pad holds it. Main thread only.
//
// The journal (KeepJournal) keeps every raw event (touches, keys, pad, leaving the app) and
// every click that did not come from input (a script's or a bot's), stamped with the frame it
// reaches, so that a recorded run can be fed to a replay event for event.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Keys.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

// One entry of the journal.
struct InputRecord {
    // All but the clicks are applied before `frame`, in journal order.
    enum class Kind : std::uint8_t {
        Down,         // finger, position
        Move,         // finger, position
        Up,           // finger
        Cancel,       // finger
        Back,         // the platform's back action
        KeyDown,      // code: the Key
        KeyRepeat,    // code: the Key (the platform's auto-repeat)
        KeyUp,        // code: the Key
        PadDown,      // code: the PadButton
        PadUp,        // code: the PadButton
        PadAxis,      // code: the PadAxis, value
        ReleaseKeys,  // ReleaseKeysAndPad
        Away,         // value 1: the player left the app, 0: came back (Engine::SetAway)
        ClickBefore,  // a button clicked between frames, before `frame` ran (a bot)
        Click,        // a button clicked inside `frame`, after its input (a script)
    };
    std::uint64_t frame = 0;  // counts Input's frames from 1, as Time::FrameCount does
    Kind kind = Kind::Down;
    int finger = 0;
    Vec2 position;
    int code = 0;
    float value = 0.0f;
    std::string name;  // clicks: the button's object name...
    int ordinal = 0;   // ...and which active button of that name it was (0: the first)
    bool operator==(const InputRecord&) const = default;
};

class Input {
public:
    // The finger that a key or pad mapping aims with, as a touch would: it reaches the game like
    // any finger, but the UI system takes no taps from it (a mapping presses controls through
    // UiSystem::Submit, and keeps this finger off them), so a real finger can always tap.
    static constexpr int kControlFinger = 1000;

    // Raw events from the platform or a script, applied at the next frame's start.
    void PointerDown(int fingerId, Vec2 position);
    void PointerMove(int fingerId, Vec2 position);
    void PointerUp(int fingerId);
    // The finger goes away without a release: no Ended phase, so nothing is dropped or clicked
    // (a platform that lost the finger, or a control mapping that stops aiming).
    void PointerCancel(int fingerId);
    void PressBack();
    // repeat: the platform's auto-repeat of a held key (counts for KeyRepeated only).
    void KeyDown(Key key, bool repeat = false);
    void KeyUp(Key key);
    void PadButtonDown(PadButton button);
    void PadButtonUp(PadButton button);
    // -1..1 (clamped); 0 at rest.
    void SetPadAxis(PadAxis axis, float value);
    // Lets go of every key, button and axis (the window lost the keyboard, a pad went away):
    // held ones end as if released.
    void ReleaseKeysAndPad();

    [[nodiscard]] int TouchCount() const { return static_cast<int>(View().size()); }
    [[nodiscard]] Touch GetTouch(int index) const { return View().at(static_cast<size_t>(index)); }
    [[nodiscard]] const std::vector<Touch>& Touches() const { return View(); }
    // Last known pointer position (the mouse, or the first touch on a touch screen).
    [[nodiscard]] Vec2 PointerPosition() const { return pointer_; }
    // True in the frame the platform's back action (Escape) happened.
    [[nodiscard]] bool BackPressed() const { return back_; }

    [[nodiscard]] bool KeyHeld(Key key) const { return keys_[Index(key)].held; }
    // Went down since the last frame.
    [[nodiscard]] bool KeyPressed(Key key) const { return keys_[Index(key)].pressed; }
    // Went down or auto-repeated since the last frame.
    [[nodiscard]] bool KeyRepeated(Key key) const { return keys_[Index(key)].repeated; }
    [[nodiscard]] bool PadHeld(PadButton b) const { return pad_[Index(b)].held; }
    [[nodiscard]] bool PadPressed(PadButton b) const { return pad_[Index(b)].pressed; }
    [[nodiscard]] float PadAxisValue(PadAxis axis) const { return axes_[Index(axis)]; }
    // Whether any key or pad control changed this frame (for "the player uses keys now").
    [[nodiscard]] bool AnyKeyOrPadPressed() const { return anyPressed_; }

    // The journal: off by default; switching it on or off empties it.
    void KeepJournal(bool on);
    [[nodiscard]] bool KeepsJournal() const { return journaling_; }
    // Moves the entries since the last take into `out` (emptied first), oldest first. The two
    // lists trade their room: a caller that keeps its list leaves the journal room for the next
    // frame's events, so journaling allocates nothing once both have grown.
    void TakeJournal(std::vector<InputRecord>& out);
    // Buttons only: a click that fired, unless it came from a touch (the UI system's own taps
    // replay from the touches, a key's from the key). `inFrame`: whether it happened inside a
    // frame.
    void NoteClick(std::string name, int ordinal, bool inFrame);
    // Engine::SetAway only.
    void NoteAway(bool away) { Journal(InputRecord::Kind::Away, 0, {}, 0, away ? 1.0f : 0.0f); }

    // Whether a finger, key or pad control is down now (raw state, whatever the frame shows).
    [[nodiscard]] bool AnyHeld() const;
    // Engine only, when a scene replaces the old one: a release of the old scene's last frame is
    // not carried into the new scene's first physics step (a tap on a menu button drops nothing).
    void ForgetRelease() { frame_.clear(); }

    // Engine only: frame and step boundaries.
    void BeginFrame();
    void BeginStep();
    void EndStep() { inStep_ = false; }
    // The frame ran no step because time stood still: its release is not carried over (a
    // finger lifted while the game is frozen drops nothing later).
    void MarkFrozenFrame() { frozen_ = true; }

private:
    struct Finger {
        int id = 0;
        Vec2 position;
        bool down = false;       // currently held
        bool began = false;      // went down since the last frame
        bool moved = false;      // moved since the last frame
        bool upPending = false;  // released since the last frame
        bool cancelled = false;  // goes away without a release at the next frame
    };
    // One key or button: raw state from events, and what the current frame shows.
    struct Control {
        bool down = false;           // raw: held now
        bool downPending = false;    // raw: went down since the last frame
        bool repeatPending = false;  // raw: auto-repeated since the last frame
        bool held = false;
        bool pressed = false;
        bool repeated = false;
    };
    template <class E>
    [[nodiscard]] static std::size_t Index(E e) {
        return static_cast<std::size_t>(e);
    }
    static void Press(Control& c, bool repeat);
    static void Latch(Control& c);
    [[nodiscard]] const std::vector<Touch>& View() const { return inStep_ ? step_ : frame_; }
    Finger& FingerFor(int id);

    std::vector<Finger> fingers_;  // in the order they went down
    std::vector<Touch> frame_;
    std::vector<Touch> step_;
    std::optional<Touch> carried_;
    Vec2 pointer_;
    int stepsThisFrame_ = 0;
    bool releaseSeen_ = false;
    bool inStep_ = false;
    bool frozen_ = false;
    bool backPending_ = false;
    bool back_ = false;
    std::array<Control, kKeyCount> keys_{};
    std::array<Control, kPadButtonCount> pad_{};
    std::array<float, kPadAxisCount> axes_{};
    std::array<float, kPadAxisCount> axesRaw_{};
    bool anyPressed_ = false;
    bool controlsChanged_ = false;  // a key or button event since the last latch
    bool latchedEdges_ = false;     // the last latch left a press or repeat to clear
    std::uint64_t frames_ = 0;      // BeginFrame calls so far
    bool journaling_ = false;
    std::vector<InputRecord> journal_;
    void Journal(InputRecord::Kind kind, int finger, Vec2 position, int code = 0,
                 float value = 0.0f);
};

}  // namespace engine
