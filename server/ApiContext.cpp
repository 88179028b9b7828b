/*
 * Turns waits in milliseconds into refusals. The store's TakeRate says how long a key must wait,
 * and TooManyRequests makes a 429 of it, which ServerCapReached turns into a 503.
 * OverNewIdentityLimit chains the limit of one address and that of the whole server, and WarnOnce
 * keeps the latter from filling the error log.
 */
#include "ApiContext.h"

#include <algorithm>

#include "ErrorLog.h"

namespace grubtide::server {

// The hashers read config, not configIn, which has been moved from by then. This relies on config
// being declared before them in the struct, since members are initialized in declaration order.
ApiContext::ApiContext(Store& storeIn, BackendConfig configIn)
    : store(storeIn),
      config(std::move(configIn)),
      secrets(config.secretKey),
      passwords(config.hashLimits, config.maxConcurrentHashes, config.secretKey) {}

Response TooManyRequests(std::int64_t waitMs, std::string_view message, const char* reason) {
    // Rounded up, so a client that waits as told is not early: 1500 ms gives 2 s, and 0 ms is
    // raised to 1 s.
    const std::int64_t seconds = std::max<std::int64_t>(1, (waitMs + 999) / 1000);
    Response refusal =
        ErrorResponse(429, std::string(message) + " in " + std::to_string(seconds) + " s");
    refusal.headers.push_back({"Retry-After", std::to_string(seconds)});
    refusal.refusal = reason;
    return refusal;
}

std::optional<Response> OverLimit(ApiContext& context, std::string_view key, const RateLimit& limit,
                                  std::string_view message, const char* refusal) {
    // An interval of 0 or less switches the limit off, and nothing is counted in the store.
    if (limit.intervalMs <= 0) {
        return std::nullopt;
    }
    if (const std::int64_t waitMs = context.store.TakeRate(key, context.Now(), StepOf(limit));
        waitMs > 0) {
        return TooManyRequests(waitMs, message, refusal);
    }
    return std::nullopt;
}

std::optional<Response> OverNewIdentityLimit(ApiContext& context, const Request& request) {
    if (request.clientAddress.empty()) {
        return std::nullopt;
    }
    // The address goes first: a request refused here takes nothing from the server's cap, so one
    // busy address cannot use it up for everybody.
    if (auto refusal =
            OverLimit(context, "new:" + request.clientAddress, context.config.newIdentities,
                      "Too many new accounts from your address; try again", "new-identities")) {
        return refusal;
    }
    const RateLimit& cap = context.config.serverNewIdentities;
    const std::int64_t now = context.Now();
    if (const std::int64_t waitMs = context.store.TakeRate("new:server", now, StepOf(cap));
        waitMs > 0) {
        WarnOnce(context, context.identitiesWarnedUntilMs, now + waitMs,
                 "warning: the server's cap of " + std::to_string(cap.burst) +
                     " new accounts, devices and players an hour is reached; they are refused "
                     "for " +
                     std::to_string((waitMs + 999) / 1000) + " s");
        return ServerCapReached(waitMs, "The server takes no new accounts just now; try again",
                                "server-new-identities");
    }
    return std::nullopt;
}

Response ServerCapReached(std::int64_t waitMs, std::string_view message, const char* reason) {
    Response refusal = TooManyRequests(waitMs, message, reason);
    refusal.status = 503;
    return refusal;
}

void WarnOnce(ApiContext& context, std::atomic<std::int64_t>& warnedUntilMs, std::int64_t untilMs,
              std::string_view line) {
    std::int64_t warned = warnedUntilMs.load();
    // Of several threads that see the old time, one exchange succeeds and writes the line. A
    // failed exchange reloads warned, and the others leave once it lies in the future. The weak
    // form may also fail for no reason, which the loop covers.
    while (context.Now() >= warned) {
        if (warnedUntilMs.compare_exchange_weak(warned, untilMs)) {
            context.config.errorLog.Write(line);
            return;
        }
    }
}

}  // namespace grubtide::server
