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

RateStep StepOf(const RateLimit& limit) {
    if (limit.intervalMs <= 0) {
        return {};
    }
    return {limit.intervalMs, limit.intervalMs * limit.burst};
}

RateStep PeekStep(const Budget& budget) {
    if (budget.amount <= 0 || budget.periodMs <= 0) {
        return {};
    }
    return {0, budget.periodMs};
}

RateStep ChargeStep(const Budget& budget, std::int64_t units) {
    if (budget.amount <= 0 || budget.periodMs <= 0 || units <= 0) {
        return {};
    }
    // A charge is always taken: its tolerance is past anything the budget leaves room for.
    const auto ms =
        (static_cast<__int128>(units) * budget.periodMs + budget.amount - 1) / budget.amount;
    return {static_cast<std::int64_t>(std::min<__int128>(ms, budget.periodMs * 8)),
            budget.periodMs * 8};
}

std::int64_t TakeRateStep(std::int64_t& tat, std::int64_t nowMs, const RateStep& step) {
    if (step.toleranceMs <= 0) {
        return 0;
    }
    const std::int64_t next = std::max(tat, nowMs) + step.incrementMs;
    if (next - nowMs > step.toleranceMs) {
        return next - nowMs - step.toleranceMs;
    }
    tat = next;
    return 0;
}

std::int64_t LocalRateLimits::Take(std::string_view key, std::int64_t nowMs, const RateStep& step) {
    if (step.toleranceMs <= 0) {
        return 0;
    }
    const std::lock_guard lock(mutex_);
    auto [entry, added] = tats_.try_emplace(std::string(key), 0);
    const std::int64_t wait = TakeRateStep(entry->second, nowMs, step);
    if (added && ++sinceSweep_ >= kSweepEvery) {
        sinceSweep_ = 0;
        std::erase_if(tats_, [nowMs](const auto& item) { return item.second <= nowMs; });
    }
    return wait;
}

}  // namespace grubtide::server
