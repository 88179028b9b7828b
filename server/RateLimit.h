// Request rates, counted per key ("an address", "an identity") with the generic cell rate
// algorithm: each key may send `burst` requests at once and then one per `intervalMs`. A key
// is one number, its theoretical arrival time, so the state is small and easy to share through
// a database (PostgreSQL keeps the same arithmetic in SQL; see PgStore).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace grubtide::server {

struct RateLimit {
    std::int64_t intervalMs = 0;  // 0: no limit
    std::int64_t burst = 1;
};

// A limit of `count` requests per `periodMs`, all of which may come at once.
[[nodiscard]] RateLimit PerPeriod(std::int64_t count, std::int64_t periodMs);

// An amount of something (bytes) per period, all of which may be taken at once; counted after
// the fact, in whatever sizes come (see PeekStep, ChargeStep).
struct Budget {
    std::int64_t amount = 0;  // 0: no budget
    std::int64_t periodMs = 0;
};

// What one call does to a key: moves its arrival time on by `incrementMs`, unless that would
// put it more than `toleranceMs` ahead of now. A tolerance of 0 or less: no limit.
struct RateStep {
    std::int64_t incrementMs = 0;
    std::int64_t toleranceMs = 0;
};

// One request against `limit`.
[[nodiscard]] RateStep StepOf(const RateLimit& limit);
// Takes nothing, and waits while the budget is spent.
[[nodiscard]] RateStep PeekStep(const Budget& budget);
// Takes `units` of the budget whatever is left (rounded up to a millisecond of its period).
[[nodiscard]] RateStep ChargeStep(const Budget& budget, std::int64_t units);

// One step for a key whose theoretical arrival time is `tat` (0 when unseen): milliseconds to
// wait before the call would be allowed, 0 when it is allowed now (and `tat` moves on).
[[nodiscard]] std::int64_t TakeRateStep(std::int64_t& tat, std::int64_t nowMs,
                                        const RateStep& step);

// The keys of one process, for a store that is not shared between processes. Thread-safe.
class LocalRateLimits {
public:
    [[nodiscard]] std::int64_t Take(std::string_view key, std::int64_t nowMs, const RateStep& step);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::int64_t> tats_;
    std::size_t sinceSweep_ = 0;
};

}  // namespace grubtide::server
