// Shared by the server and service tests and the server benchmark: a temporary folder, a store
// (SQLite in the folder, or a fresh schema on the tests' own PostgreSQL), a Backend on a clock
// the test moves, and optionally the real HttpServer on a free loopback port.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "base/TempDir.h"
#include "server/Backend.h"
#include "server/HttpServer.h"
#include "server/SqliteStore.h"
#include "server/Store.h"

namespace grubtide::testing {

// A fresh folder under the system's temporary directory, removed with everything in it.
using TempFolder = base::TempDir;

// The stores every store test runs against, as one table of cases.
enum class StoreKind { kSqlite, kPostgres };
inline constexpr StoreKind kAllStores[] = {StoreKind::kSqlite, StoreKind::kPostgres};
[[nodiscard]] std::string StoreName(StoreKind kind);
// For GoogleTest's messages.
inline void PrintTo(StoreKind kind, std::ostream* out) {
    *out << StoreName(kind);
}

// A new, empty store of `kind`; SQLite's file goes into `folder`.
[[nodiscard]] std::unique_ptr<server::Store> MakeStore(StoreKind kind, const TempFolder& folder);

// Milliseconds since the epoch that only move when told to; thread-safe.
class ManualClock {
public:
    [[nodiscard]] server::Clock AsClock();
    void Advance(std::int64_t ms) { nowMs_ += ms; }

private:
    std::atomic<std::int64_t> nowMs_{1'700'000'000'000};
};

// Settings for tests: minimum argon2id cost (still argon2id), a random secret key, `clock`.
[[nodiscard]] server::BackendConfig TestConfig(ManualClock& clock);

class TestServer {
public:
    // With `withHttp`, also starts the HttpServer on 127.0.0.1 and a free port.
    explicit TestServer(bool withHttp);
    TestServer(bool withHttp, server::BackendConfig config);
    // With the HttpServer on these options (e.g. a short idle timeout); the port is still free.
    explicit TestServer(server::HttpServerOptions httpOptions);
    // Both set; a config without a secret key is replaced by TestConfig.
    TestServer(server::BackendConfig config, server::HttpServerOptions httpOptions);
    // On a store of `kind`, with or without HTTP.
    TestServer(StoreKind kind, bool withHttp);
    ~TestServer();

    [[nodiscard]] server::Backend& Backend() { return *backend_; }
    [[nodiscard]] server::Store& Store() { return *store_; }
    [[nodiscard]] ManualClock& Clock() { return clock_; }
    [[nodiscard]] std::uint16_t Port() const { return http_->Port(); }
    [[nodiscard]] std::string BaseUrl() const;
    [[nodiscard]] const std::filesystem::path& Folder() const { return folder_.Path(); }

private:
    TempFolder folder_;
    ManualClock clock_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::Backend> backend_;
    std::unique_ptr<server::HttpServer> http_;
};

}  // namespace grubtide::testing
