#include "ApiContext.h"

#include <algorithm>

namespace grubtide::server {

ApiContext::ApiContext(Store& storeIn, BackendConfig configIn)
    : store(storeIn),
      config(std::move(configIn)),
      secrets(config.secretKey),
      passwords(config.hashLimits, config.maxConcurrentHashes, config.secretKey) {}

Response TooManyRequests(std::int64_t waitMs, std::string_view message) {
    const std::int64_t seconds = std::max<std::int64_t>(1, (waitMs + 999) / 1000);
    Response refusal =
        ErrorResponse(429, std::string(message) + " in " + std::to_string(seconds) + " s");
    refusal.headers.push_back({"Retry-After", std::to_string(seconds)});
    return refusal;
}

std::optional<Response> OverLimit(ApiContext& context, std::string_view key, const RateLimit& limit,
                                  std::string_view message) {
    if (limit.intervalMs <= 0) {
        return std::nullopt;
    }
    if (const std::int64_t waitMs = context.store.TakeRate(key, context.Now(), limit); waitMs > 0) {
        return TooManyRequests(waitMs, message);
    }
    return std::nullopt;
}

std::optional<Response> OverNewIdentityLimit(ApiContext& context, const Request& request) {
    if (request.clientAddress.empty()) {
        return std::nullopt;
    }
    return OverLimit(context, "new:" + request.clientAddress, context.config.newIdentities,
                     "Too many new accounts from your address; try again");
}

}  // namespace grubtide::server
