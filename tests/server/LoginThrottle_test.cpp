/*
 * Checks the wait before another login attempt, computed from a failure count and the time since
 * the last failure, one boundary per row.
 */
#include "server/LoginThrottle.h"

#include <gtest/gtest.h>

namespace grubtide::server {
namespace {

TEST(LoginThrottle, DelaysDoubleAfterTheFreeFailuresUpToTheCap) {
    constexpr std::int64_t kLast = 1'000'000;
    struct Case {
        std::int64_t failures;
        std::int64_t sinceLastMs;
        std::int64_t expectedWaitMs;
    };
    // With kFreeFailures + 3 failures, 1000 ms doubles three times to 8000; 1000 ms have already
    // passed, so 7000 remain.
    const Case cases[] = {
        {0, 0, 0},
        {kFreeFailures - 1, 0, 0},
        {kFreeFailures, 0, 1000},
        {kFreeFailures, 400, 600},
        {kFreeFailures, 1000, 0},
        {kFreeFailures + 1, 0, 2000},
        {kFreeFailures + 3, 1000, 7000},
        {kFreeFailures + 30, 0, kMaxDelayMs},
        {kFreeFailures + 30, kForgetAfterMs, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RetryAfterMs({c.failures, kLast}, kLast + c.sinceLastMs), c.expectedWaitMs)
            << c.failures << " failures, " << c.sinceLastMs << " ms later";
    }
}

}  // namespace
}  // namespace grubtide::server
