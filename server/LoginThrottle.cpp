#include "LoginThrottle.h"

#include <algorithm>

namespace grubtide::server {

std::string ThrottleKey(std::string_view emailKey, std::string_view clientAddress) {
    // A valid e-mail holds no line break, so no two pairs give one key.
    std::string key(emailKey);
    key.append(1, '\n').append(clientAddress);
    return key;
}

std::int64_t RetryAfterMs(const LoginFailures& failures, std::int64_t nowMs) {
    if (failures.count < kFreeFailures || nowMs - failures.lastFailureMs >= kForgetAfterMs) {
        return 0;
    }
    // 1 s << 20 is past the cap, so larger shifts need not be computed.
    const std::int64_t doublings = std::min<std::int64_t>(failures.count - kFreeFailures, 20);
    const std::int64_t delay = std::min<std::int64_t>(1000LL << doublings, kMaxDelayMs);
    return std::max<std::int64_t>(0, failures.lastFailureMs + delay - nowMs);
}

}  // namespace grubtide::server
