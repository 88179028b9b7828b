// The browser build's side of --watch: the viewer in the watch page's canvas, driven by the
// page's own controls through the functions below (their page side is watch.js).
//
//   grubtide_watch_status()   {"frame", "frames", "position", "duration", "score", "playing",
//                              "speed", "seeking", "ended", "parted", "draws"}: seconds are at 1x,
//                              "parted" says why the replay stopped keeping to its record ("").
//   grubtide_watch_command(name, value)  "play", "pause", "speed" (1, 2, 4), "seek" (seconds),
//                              "seekFrame" (a frame), "pauseAt" (stop once that frame is played).
//   grubtide_watch_state()    the replayed game's state dump (the --dump format).
//
// The page learns that the viewer is ready, or why the run cannot be watched here, through
// Module.onWatchReady() and Module.onWatchFailed(kind, message), kind being "bad-record",
// "other-version" or "cannot-start". Browser build only; main thread.
#pragma once

#include <memory>
#include <string>

#include "Watch.h"
#include "base/TempDir.h"
#include "engine/runner/Runner.h"
#include "game/replay/RunViewer.h"

namespace grubtide {

// --watch page: the run the page has fetched (Module.watchedRun, the public record's answer).
inline constexpr const char* kPageRun = "page";
[[nodiscard]] std::string TakePageRun();

// Opens the viewer in the page and hands it the page's animation frames; returns at once.
[[nodiscard]] engine::RunResult WatchInPage(const WatchedRun& run, ViewerOptions viewing,
                                            const std::string& assetsDir,
                                            std::shared_ptr<base::TempDir> scratch);

}  // namespace grubtide
