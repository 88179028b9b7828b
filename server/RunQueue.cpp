/*
 * Charges each player's line for its ended checks plus the full limit of those still running, then
 * scans once for the line with the lowest total after adding its head run's limit.
 */
#include "RunQueue.h"

#include <tuple>

namespace grubtide::server {

std::int64_t CpuLimitMs(const QueuePolicy& policy, std::int64_t frames) {
    // Rounds up: 1 to 1000 frames count as one thousand, 1001 as two, and 0 adds nothing to cpuMs.
    const std::int64_t thousands = (frames + 999) / 1000;
    return policy.cpuMs + thousands * policy.cpuMsPer1000Frames;
}

std::int64_t UsedMs(const LineHead& line, const QueuePolicy& policy) {
    return line.usedMs + line.busy * policy.cpuMs + line.busyThousands * policy.cpuMsPer1000Frames;
}

std::optional<std::size_t> PickLine(std::span<const LineHead> lines, const QueuePolicy& policy,
                                    bool quickLane) {
    std::optional<std::size_t> best;
    const auto key = [&](const LineHead& line) {
        return std::make_tuple(UsedMs(line, policy) + CpuLimitMs(policy, line.frames), line.busy,
                               line.sequence);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineHead& line = lines[i];
        // The head's own limit is not counted here, so a player just under budget may still start
        // a long run.
        if (policy.budgetMsPerHour > 0 && UsedMs(line, policy) >= policy.budgetMsPerHour) {
            continue;
        }
        if (quickLane && line.frames > policy.quickMaxFrames) {
            continue;
        }
        if (!best || key(line) < key(lines[*best])) {
            best = i;
        }
    }
    return best;
}

}  // namespace grubtide::server
