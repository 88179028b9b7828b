/*
 * Builds a whole server inside the test process from the bottom up: a store, a Backend made on
 * that store and, where asked for, an HttpServer made on that Backend. The Backend runs on the
 * fixture's own ManualClock, except when the caller's config brings a secret key, since such a
 * config is used as given. BaseUrl() reads http_, so it needs a server built with HTTP.
 */
#include "TestServer.h"

#include "TempPostgres.h"
#include "server/PgStore.h"
#include "server/Secrets.h"

namespace grubtide::testing {

std::string StoreName(StoreKind kind) {
    return kind == StoreKind::kSqlite ? "SQLite" : "PostgreSQL";
}

// PostgreSQL ignores `folder`: each call takes a fresh schema, so two such stores share no tables.
// Two SQLite calls on one folder name the same test.db.
std::unique_ptr<server::Store> MakeStore(StoreKind kind, const TempFolder& folder) {
    if (kind == StoreKind::kSqlite) {
        return std::make_unique<server::SqliteStore>(folder.Path() / "test.db");
    }
    return std::make_unique<server::PgStore>(TempPostgres::Shared().FreshSchema());
}

server::Clock ManualClock::AsClock() {
    // The returned function holds `this`, so the ManualClock must outlive every copy of it.
    return [this] { return nowMs_.load(); };
}

server::BackendConfig TestConfig(ManualClock& clock) {
    server::BackendConfig config;
    config.secretKey = server::DeriveSecretKey(server::RandomToken());
    config.hashLimits = server::MinimumHashLimits();
    config.clock = clock.AsClock();
    // Tests call far faster than any client; the limits' own tests switch them on.
    config.addressRate = {};
    config.identityRate = {};
    config.newIdentities = {};
    return config;
}

TestServer::TestServer(bool withHttp) : TestServer(withHttp, server::BackendConfig{}) {}

TestServer::TestServer(StoreKind kind, bool withHttp) {
    store_ = MakeStore(kind, folder_);
    backend_ = std::make_unique<server::Backend>(*store_, TestConfig(clock_));
    if (withHttp) {
        http_ = std::make_unique<server::HttpServer>(*backend_, server::HttpServerOptions{});
    }
}

TestServer::TestServer(bool withHttp, server::BackendConfig config) {
    // Only `runs` survives the swap: a clock or rate limits set in a config without a key are
    // dropped.
    if (config.secretKey.empty()) {
        // The test's settings, with the runs' settings the caller chose.
        const server::BackendConfig::Runs runs = config.runs;
        config = TestConfig(clock_);
        config.runs = runs;
    }
    store_ = std::make_unique<server::SqliteStore>(folder_.Path() / "test.db");
    backend_ = std::make_unique<server::Backend>(*store_, std::move(config));
    if (withHttp) {
        http_ = std::make_unique<server::HttpServer>(*backend_, server::HttpServerOptions{});
    }
}

TestServer::TestServer(server::HttpServerOptions httpOptions) : TestServer(false) {
    http_ = std::make_unique<server::HttpServer>(*backend_, std::move(httpOptions));
}

TestServer::TestServer(server::BackendConfig config, server::HttpServerOptions httpOptions)
    : TestServer(false, std::move(config)) {
    http_ = std::make_unique<server::HttpServer>(*backend_, std::move(httpOptions));
}

TestServer::~TestServer() {
    // Front to back: each object was built on a reference to the next one, so it has to go first.
    http_.reset();
    backend_.reset();
    store_.reset();
}

std::string TestServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(http_->Port());
}

}  // namespace grubtide::testing
