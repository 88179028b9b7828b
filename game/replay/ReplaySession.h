// A replay of a run record: a session of the recorded scene whose platform feeds the record's
// events and frame times (game/replay/ReplayPlatform.h), and the test of whether the replay so
// far keeps to its record. The verifier plays one to its first end panel and judges it; the
// viewer plays one on screen, and each seek back plays a new one from the start.
//
// Main thread; one session at a time (the device log and the game's single instances are
// process-wide).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/runner/Runner.h"

namespace grubtide {

struct RunRecord;
class RunBook;

struct ReplayOptions {
    std::string contentDir;                // empty: the first existing of contentDirs
    std::vector<std::string> contentDirs;  // tried in order
    std::string prefDir;                   // the scratch folder: the settings the replay writes
    std::int64_t frames = 0;               // frames to play; 0: the record's
    std::string dumpPath;                  // a state dump of the last frame played, if set
    // The platform of the replay, made for its book; none: a ReplayPlatform (draws nothing).
    std::function<std::unique_ptr<engine::Platform>(std::shared_ptr<RunBook>)> platform;
};

// Starts the replay of the record `book` replays (RunBook::ForReplay): the scene loaded and the
// recorded start set up, no frame played yet. Null with *failure when it cannot start (the
// content, a record of the other game mode).
[[nodiscard]] std::unique_ptr<engine::RunSession> StartReplay(const ReplayOptions& options,
                                                              const std::shared_ptr<RunBook>& book,
                                                              engine::RunResult* failure);

// How the replay of `record` has parted from it after `framesPlayed` frames, in words a player
// can read; empty while it keeps to it. It parts when it cannot do what the record says (a
// click on a button that is not there), leaves its scene, or reaches its first end panel at
// another frame, with another score or another count of ability presses than recorded; and
// when `over` (nothing more will be played) or the record's last frame is past without that
// end panel.
[[nodiscard]] std::string Parting(const RunRecord& record, const RunBook& book,
                                  std::int64_t framesPlayed, bool over);

}  // namespace grubtide
