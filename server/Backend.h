// The backend's request handling: a pure function of (method, target, headers, body) to
// (status, JSON body) over a Store. grubtide-server runs it behind our own HTTP server
// (HttpServer.h); the game runs the same object in-process on a local SQLite file when it has no
// backend address. GET /readyz answers 200 while the store answers, 503 while it does not.
//
// The routes are described in server/API.md. Handle() is thread-safe and may block for a
// password hash (tens of milliseconds at interactive limits, waiting for a free hashing slot
// when all are busy) or for the store's write lock; HashesPassword() tells which requests can.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "BackendConfig.h"
#include "HttpMessage.h"
#include "Store.h"

namespace grubtide::server {

struct ApiContext;

class Backend {
public:
    // `store` must outlive the backend. Throws std::invalid_argument when the secret key is not
    // 32 bytes.
    Backend(Store& store, BackendConfig config);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Never throws: failures of the store become 503 with Retry-After, anything unexpected 500.
    [[nodiscard]] Response Handle(const Request& request);

    // Called (on a request's thread) each time a run has been queued for verification. Set it
    // before the server takes requests.
    void OnRunUploaded(std::function<void()> handler);

    // True for the requests that run argon2 (sign-up, e-mail sign-in), so a server can run them
    // apart from the quick ones.
    [[nodiscard]] static bool HashesPassword(std::string_view method, std::string_view target);

    // True for the targets this backend answers even when a site's files are served beside it
    // (grubtide-server --web): the API under /v1, readiness and the public leaderboard pages.
    [[nodiscard]] static bool Answers(std::string_view target);

    // For a request that HashesPassword: the account it names (the normalised e-mail of its
    // body), so a server can share its hashing fairly between accounts; empty when it names
    // none. Cheap: a body longer than any sign-in's is not read.
    [[nodiscard]] static std::string PasswordAccount(const Request& request);

    // The largest body the route of `method` and `target` takes: run uploads take a record,
    // everything else the configured body limit.
    [[nodiscard]] std::size_t MaxBodyBytes(std::string_view method, std::string_view target) const;

private:
    [[nodiscard]] Response Route(const Request& request);
    [[nodiscard]] Response Ready(const Request& request);
    void PruneNow();
    void LogError(std::string_view kind, const Request& request, std::string_view what) const;

    std::unique_ptr<ApiContext> context_;
    std::atomic<std::int64_t> nextPruneMs_{0};
};

}  // namespace grubtide::server
