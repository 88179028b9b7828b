// The record of one run of a play scene, from its load to an end panel: what a replay needs to
// play the same game again (the build, the scene, the clock and random state it started from,
// every input event and frame time) and what the run claims (its score, continues and ability
// presses). The game writes one when a run ends with a new best; the verifier replays it.
//
// Text form (JSON, one object; "format" 1):
//   {"format": 1, "version": "0.1.0 (git 1a2b3c4d5e6f)", "scene": "TestScene",
//    "daily": "2026-12-30",               only for a daily challenge run
//    "clock": {"frame", "scaled", "real", "delta", "unscaledDelta", "timeScale", "accumulator"},
//    "random": "<64 hex digits>",         the generator's state as the scene started
//    "heartsMode": false, "hearts": 0, "pointer": [x, y],
//    "frames": 5400,                      the frame of the end panel, counted from 1 after load
//    "score": 1230, "continues": 0, "abilities": 4,   a board takes no continued game
//    "events": "<one event per line>", "frameTimes": "<runs>",
//    "ticket": "<text>"}                  only for a run begun online: the server's run ticket
// Event lines are "<frames since the previous event> <op> <arguments>", ops:
//   d X Y [F]   finger F (default 0) down at (X, Y)      m X Y [F]   finger F moves
//   u [F]       finger F lifts                            b           the back action
//   c N NAME    a click inside the frame on the N-th active button named NAME (a script's)
//   C N NAME    the same between frames, before the frame (a bot's)
//   x [F]       finger F goes away without a release
//   k N / r N / K N    key N (engine/input/Keys.h order) down / auto-repeated / up
//   g N / G N   pad button N down / up                    a N V       pad axis N moves to V
//   R           every key and pad control lets go         w 1 / w 0   the player left / came back
//   h H         the hearts became H before the frame (a reward from outside the game)
//   p           the frame was held (a full-screen ad stood over the game)
// Frame times: space-separated entries "[<count>*]<time>" where time is "f" (1/60 s, the
// headless frame), a whole number of microseconds, or "x" and the 16 hex digits of the double;
// an empty text means every frame took 1/60 s.
//
// Parse is strict and bounded: it never trusts a size, refuses anything it does not know, and
// says which field is wrong. It takes only the one writing ToJson gives (events, frame times,
// random state and pointer exactly as the game writes them), so one game has one record text
// and the server can tell a copy of it. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/SeededRandom.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace grubtide {

struct RunEvent {
    enum class Op : std::uint8_t {
        Down,
        Move,
        Up,
        Cancel,
        Back,
        KeyDown,
        KeyRepeat,
        KeyUp,
        PadDown,
        PadUp,
        PadAxis,
        ReleaseKeys,
        Away,
        Click,
        ClickBefore,
        Hearts,
        Held
    };
    std::int64_t frame = 1;  // 1 = the first frame after the load
    Op op = Op::Down;
    int finger = 0;
    engine::Vec2 position;
    int code = 0;        // keys, pad buttons and axes
    float value = 0.0f;  // PadAxis; Away: 1 left, 0 came back
    int ordinal = 0;     // clicks
    std::string name;    // clicks
    int hearts = 0;      // Hearts
    bool operator==(const RunEvent&) const = default;
};

struct RunRecord {
    static constexpr int kFormat = 1;
    // Limits of what a record may hold (a record past them is refused, not cut).
    static constexpr std::int64_t kMaxFrames = 432'000;  // two hours at 60 frames a second
    static constexpr std::size_t kMaxEvents = 400'000;
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    static constexpr std::int64_t kMaxScore = 1'000'000'000;

    std::string version;
    std::string scene;
    std::string daily;  // "YYYY-MM-DD", or empty
    engine::ClockState clock;
    base::SeededRandom::StateWords random{};
    bool heartsMode = false;
    int hearts = 0;
    engine::Vec2 pointer;
    std::int64_t frames = 0;
    std::int64_t score = 0;
    int continues = 0;
    int abilities = 0;
    std::vector<RunEvent> events;    // in frame order
    std::vector<double> frameTimes;  // one per frame; empty: every frame 1/60 s
    std::string ticket;  // the server's ticket of a run begun online; empty offline (no replay use)
    bool operator==(const RunRecord&) const = default;

    // The seconds frame n (1-based) stood for.
    [[nodiscard]] double FrameTime(std::int64_t frame) const;
    // Whether any frame was held (an ad stood over the game).
    [[nodiscard]] bool AnyHeld() const;

    [[nodiscard]] std::string ToJson() const;
    // Nullopt with *error naming the field when the text is not a valid record.
    [[nodiscard]] static std::optional<RunRecord> Parse(std::string_view text, std::string* error);
};

// The board a run counts for: "endless", "pizza", "braai" or "daily-YYYY-MM-DD"; empty for a
// scene that is no play mode.
[[nodiscard]] std::string BoardOf(std::string_view scene, std::string_view daily);

// The texts of the events and frame times alone (Parse and ToJson use them; fuzzing too).
[[nodiscard]] std::string EventsText(const std::vector<RunEvent>& events);
[[nodiscard]] bool ParseEvents(std::string_view text, std::int64_t frames,
                               std::vector<RunEvent>* out, std::string* error);
[[nodiscard]] std::string FrameTimesText(const std::vector<double>& frameTimes);
[[nodiscard]] bool ParseFrameTimes(std::string_view text, std::int64_t frames,
                                   std::vector<double>* out, std::string* error);

}  // namespace grubtide
