// grubtide --watch SOURCE: a verified run replayed by the game's own engine and content
// (game/replay/RunViewer.h), in a window that only shows it.
//
// SOURCE is a run's watch page (http://host/watch/<run id>: the run's record comes from that
// server's public record, GET /v1/runs/<run id>/record), or a file holding that answer or a
// bare run record. In a window the run plays at once at 1x; keys: Space or P play and pause,
// 1, 2 and 3 play at 1x, 2x and 4x, Left and Right go 5 seconds back and on, Escape closes.
// The window's title names the player, the board and the score the board shows; the replay's
// end, or where it parted from its record, is said on the standard output.
//
// Headless (--headless) it plays the whole run as fast as it can and ends 0 when the replay
// reached the record's end panel with its score, 1 when it parted from the record (or the record
// cannot be replayed by this build), writing --dump of the last frame played.
//
// --frames N stops at frame N of the run (a window closes there; headless dumps it).
//
// In the browser build the watch page (engine/web/page/watch.html) fetches the run and starts
// the program with --watch page, and drives the viewer from its own controls (WatchPage.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/runner/Runner.h"

namespace grubtide {

struct GameOptions;

// What the record's source says beside the record.
struct WatchedRun {
    std::string record;                      // the run record's JSON text
    std::string runId;                       // empty for a bare record
    std::string displayName;                 // as the board shows it; empty for a bare record
    std::string title;                       // the board's title
    std::optional<std::int64_t> boardScore;  // the verified score the board shows
    std::int64_t recordScore = 0;            // the score the record claims
};

// The run of a file's text (the public record's answer, or a bare record). Nullopt with *why.
[[nodiscard]] std::optional<WatchedRun> ParseWatchedRun(const std::string& text, std::string* why);

// The public record's address of a watch page's ("http://h:1/x/watch/ab" ->
// "http://h:1/x" and "/v1/runs/ab/record"); false when `link` is not a watch page's address.
[[nodiscard]] bool RecordAddress(const std::string& link, std::string* server, std::string* target);

// Runs --watch as main() does (`setup` gives the content and asset folders).
[[nodiscard]] engine::RunResult RunWatch(const GameOptions& options,
                                         const engine::RunnerSetup& setup);

}  // namespace grubtide
