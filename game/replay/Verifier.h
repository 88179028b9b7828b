// Checks a run record by playing it again: the recorded scene, started from the recorded clock
// and random state, fed the recorded events and frame times, must reach its first end panel at
// the recorded frame, without leaving its scene before, with exactly the claimed score and
// ability presses. That first end panel is what a board ranks: a record that goes on after a
// continue is refused, and the replay stops at the first end panel whatever follows. A daily
// challenge's record must start from its date's own random state. The verifier program
// (app/grubtide-verify) is this over the content; the server runs it in a sandbox.
//
// A verdict either accepts the run or refuses it with a reason a player can read ("the replayed
// game scored 1220, not the claimed 1230"). One verification at a time per process (the device
// log is process-wide). Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grubtide {

struct VerifyOptions {
    std::string version;                   // this build's version text; records must match it
    std::string contentDir;                // empty: the first existing of contentDirs
    std::vector<std::string> contentDirs;  // tried in order
    std::string prefDir;                   // the scratch folder: the settings the replay writes
    std::int64_t maxFrames = 0;            // 0: the record's own limit
    std::int64_t stopAfter = 0;            // > 0: replay only this many frames (to compare)
    std::string dumpPath;                  // a state dump of the last frame replayed, if set
};

// The reason for a record of a game that went on after a continue.
inline constexpr const char* kContinuedRun =
    "the game went on after a continue; a board ranks only the score of a game's first end "
    "panel, and the game sends that one";

struct Verdict {
    bool accepted = false;
    std::string reason;       // why it was refused; empty when accepted
    std::int64_t score = 0;   // the replayed game's score at its first end panel (0: none)
    std::int64_t frames = 0;  // frames replayed
    bool badRecord = false;   // refused before any replay: the record itself is not valid

    // {"accepted": bool, "reason": "...", "score": n, "frames": n}
    [[nodiscard]] std::string ToJson() const;
};

[[nodiscard]] Verdict VerifyRun(std::string_view recordText, const VerifyOptions& options);

}  // namespace grubtide
