// Picks which of the display's refreshes run a game frame, so the game holds its target frame
// rate whatever the screen's rate: every refresh of a 60 Hz screen, every second of a 120 Hz one,
// two of three at 90 Hz; a screen slower than the target runs a frame on each of its refreshes.
// The browser's animation frames come at the display's rate (and none in a hidden tab).
// Times are milliseconds of one steady clock. Not thread-safe; one per loop.
#pragma once

namespace engine {

class FramePacer {
public:
    // Whether the refresh at nowMs runs a frame for a target of targetFps frames a second
    // (0 or less: 60). A frame is due a period after the last one was due; a refresh a little
    // early (up to kSlackMs, the jitter of the display's clock) still takes it. After a pause
    // longer than a period the count starts again from now: no burst of catch-up frames.
    [[nodiscard]] bool Due(double nowMs, int targetFps);
    // Forget the last frame (the tab was hidden): the next refresh runs one.
    void Reset() { next_ = kNone; }

    static constexpr double kSlackMs = 4.0;

private:
    static constexpr double kNone = -1e300;
    double next_ = kNone;
};

}  // namespace engine
