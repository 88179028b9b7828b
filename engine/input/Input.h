// Touch input with phases, fed by a platform layer or a script.
//
// Positions are screen coordinates of the logical play field (1080x1920, origin top left).
// The first finger down is touch 0 for as long as it stays down. On desktop the platform layer
// presents the left mouse button as finger 0.
//
// Phases belong to the frame. Physics-step code sees each phase change once: a release in a
// frame without a physics step is shown to the next frame's first step as touch 0 in phase
// Ended (once; not when the frame ran no step because the time scale was 0), and when one frame
// runs two steps only the first sees the release. Only the release is carried over; nothing
// else is buffered. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Raw events from the platform or a script, applied at the next frame's start.
    void PointerDown(int fingerId, Vec2 position);
    void PointerMove(int fingerId, Vec2 position);
    void PointerUp(int fingerId);
    void PressBack() { backPending_ = true; }

    [[nodiscard]] int TouchCount() const { return static_cast<int>(View().size()); }
    [[nodiscard]] Touch GetTouch(int index) const { return View().at(static_cast<size_t>(index)); }
    [[nodiscard]] const std::vector<Touch>& Touches() const { return View(); }
    // Last known pointer position (the mouse, or the first touch on a touch screen).
    [[nodiscard]] Vec2 PointerPosition() const { return pointer_; }
    // True in the frame the platform's back action (Escape) happened.
    [[nodiscard]] bool BackPressed() const { return back_; }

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
    };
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
};

}  // namespace engine
