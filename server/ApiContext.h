// What every request handler works with: the store, the settings, the hashers and the clock.
// Shared by all threads; every member is thread-safe.
#pragma once

#include <atomic>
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

    // The server's storage budget, as this process knows it: growth not yet charged to the
    // store, and until when writes that grow a record are refused (see RecordApi).
    std::atomic<std::int64_t> unchargedGrowth{0};
    std::atomic<std::int64_t> storageFullUntilMs{0};
    // Until when a reached cap has been told in the error log (once for each time it is hit).
    std::atomic<std::int64_t> identitiesWarnedUntilMs{0};
};

// 503 with Retry-After: a server-wide cap is reached for `waitMs`; `message` gets " in N s";
// `reason` is the metrics' (Response::refusal).
[[nodiscard]] Response ServerCapReached(std::int64_t waitMs, std::string_view message,
                                        const char* reason);

// Writes `line` to the error log unless it was written within the current spell of a cap,
// which lasts until `untilMs` (kept in `warnedUntilMs`).
void WarnOnce(ApiContext& context, std::atomic<std::int64_t>& warnedUntilMs, std::int64_t untilMs,
              std::string_view line);

// 429 with Retry-After: the whole seconds of `waitMs`, at least 1. `message` gets
// " in N s" appended; `refusal` is the metrics' reason (Response::refusal).
[[nodiscard]] Response TooManyRequests(std::int64_t waitMs, std::string_view message,
                                       const char* refusal);

// Counts one request of `key` against `limit`; the 429 to send (with `message`, refused for the
// metrics as `refusal`) when it is over.
[[nodiscard]] std::optional<Response> OverLimit(ApiContext& context, std::string_view key,
                                                const RateLimit& limit, std::string_view message,
                                                const char* refusal);

// Counts a new account, device or player against the limit of its client address, and then
// against the server's: the 429 to send when that address has made too many within the hour,
// the 503 when the whole server has. Nothing for in-process requests.
[[nodiscard]] std::optional<Response> OverNewIdentityLimit(ApiContext& context,
                                                           const Request& request);

// A handler step either yields a value or the response that ends the request.
template <typename T>
using Outcome = std::variant<T, Response>;

}  // namespace grubtide::server
