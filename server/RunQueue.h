// The order in which verifiers take the runs waiting to be checked, in one place so that every
// store's claim (SQLite here, PostgreSQL for verifiers on other machines) follows it.
//
// Each player's runs wait in a line of their own, oldest first. A claim looks at the head of
// every line and takes, among the players still within their hourly processor budget, the one
// whose processor time this hour plus the head run's limit is least, then the one with nothing
// being checked, then the oldest upload: the lines are taken in turn, a player who has had much
// checked lately waits behind one who has not, and a short run goes before a long one. A player
// over budget waits until the hour has let enough of it go. The quick lane (one verifier of a
// pool of two or more) takes only runs of at most `quickMaxFrames` frames, so however many long
// runs are being replayed, a player's ordinary game is checked within seconds.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace grubtide::server {

struct QueuePolicy {
    // A player's verification processor time per hour; a player who has used this much waits.
    // 0: no budget.
    std::int64_t budgetMsPerHour = 0;
    std::int64_t windowMs = 3'600'000;
    // The processor limit of a replay: cpuMs for any record plus cpuMsPer1000Frames for each
    // thousand of its frames (a long game costs more, and must not be cut off).
    std::int64_t cpuMs = 10'000;
    std::int64_t cpuMsPer1000Frames = 0;
    // Runs the quick lane takes.
    std::int64_t quickMaxFrames = 0;
};

// The processor limit of a replay of `frames` frames, in milliseconds.
[[nodiscard]] std::int64_t CpuLimitMs(const QueuePolicy& policy, std::int64_t frames);

// One player's line as a claim sees it.
struct LineHead {
    std::string playerId;
    std::string runId;          // the line's oldest run that may be taken now
    std::int64_t sequence = 0;  // its upload order
    std::int64_t frames = 0;
    std::int64_t usedMs = 0;         // the player's checks ended within the window: processor time
    std::int64_t busy = 0;           // the player's runs being checked now
    std::int64_t busyThousands = 0;  // their frames, in thousands each rounded up
};

// What a line's player counts as having used: the ended checks, and each run being checked at
// its limit (it may take that much).
[[nodiscard]] std::int64_t UsedMs(const LineHead& line, const QueuePolicy& policy);

// Which line the claim takes: its index in `lines`, or nullopt when none may be taken now
// (every player is over budget, or no head fits the quick lane).
[[nodiscard]] std::optional<std::size_t> PickLine(std::span<const LineHead> lines,
                                                  const QueuePolicy& policy, bool quickLane);

}  // namespace grubtide::server
