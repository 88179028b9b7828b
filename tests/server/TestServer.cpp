#include "TestServer.h"

#include "server/Secrets.h"

namespace grubtide::testing {

server::Clock ManualClock::AsClock() {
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

TestServer::TestServer(bool withHttp, server::BackendConfig config) {
    if (config.secretKey.empty()) {
        config = TestConfig(clock_);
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
    http_.reset();
    backend_.reset();
    store_.reset();
}

std::string TestServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(http_->Port());
}

}  // namespace grubtide::testing
