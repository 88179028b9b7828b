#include "RateLimit.h"

#include <algorithm>

namespace grubtide::server {

namespace {

// Keys whose arrival time has passed hold no state worth keeping; they are dropped every so
// many new keys, so a flood of addresses cannot grow the map without bound.
constexpr std::size_t kSweepEvery = 4096;

}  // namespace

RateLimit PerPeriod(std::int64_t count, std::int64_t periodMs) {
    if (count <= 0) {
        return {};
    }
    return {std::max<std::int64_t>(1, periodMs / count), count};
}

std::int64_t TakeRateStep(std::int64_t& tat, std::int64_t nowMs, const RateLimit& limit) {
    if (limit.intervalMs <= 0) {
        return 0;
    }
    const std::int64_t tolerance = limit.intervalMs * limit.burst;
    const std::int64_t next = std::max(tat, nowMs) + limit.intervalMs;
    if (next - nowMs > tolerance) {
        return next - nowMs - tolerance;
    }
    tat = next;
    return 0;
}

std::int64_t LocalRateLimits::Take(std::string_view key, std::int64_t nowMs,
                                   const RateLimit& limit) {
    if (limit.intervalMs <= 0) {
        return 0;
    }
    const std::lock_guard lock(mutex_);
    auto [entry, added] = tats_.try_emplace(std::string(key), 0);
    const std::int64_t wait = TakeRateStep(entry->second, nowMs, limit);
    if (added && ++sinceSweep_ >= kSweepEvery) {
        sinceSweep_ = 0;
        std::erase_if(tats_, [nowMs](const auto& item) { return item.second <= nowMs; });
    }
    return wait;
}

}  // namespace grubtide::server
