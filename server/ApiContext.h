// What every request handler works with: the store, the settings, the hashers and the clock.
// Shared by all threads; every member is thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "BackendConfig.h"
#include "HttpMessage.h"
#include "PasswordHasher.h"
#include "Secrets.h"
#include "Store.h"

namespace grubtide::server {

struct ApiContext {
    ApiContext(Store& store, BackendConfig config);

    [[nodiscard]] std::int64_t Now() const { return config.clock(); }

    Store& store;
    const BackendConfig config;
    const SecretHasher secrets;
    PasswordHasher passwords;
    // Called after a run was queued (wakes the verifier pool); set before requests arrive.
    std::function<void()> runUploaded;
};

// 429 with Retry-After: the whole seconds of `waitMs`, at least 1. `message` gets
// " in N s" appended.
[[nodiscard]] Response TooManyRequests(std::int64_t waitMs, std::string_view message);

// Counts one request of `key` against `limit`; the 429 to send (with `message`) when it is over.
[[nodiscard]] std::optional<Response> OverLimit(ApiContext& context, std::string_view key,
                                                const RateLimit& limit, std::string_view message);

// Counts a new account, device or player against the limit of its client address; the 429 to
// send when that address has made too many within the hour. Nothing for in-process requests.
[[nodiscard]] std::optional<Response> OverNewIdentityLimit(ApiContext& context,
                                                           const Request& request);

// A handler step either yields a value or the response that ends the request.
template <typename T>
using Outcome = std::variant<T, Response>;

}  // namespace grubtide::server
