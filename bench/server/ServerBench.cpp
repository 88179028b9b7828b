// Load on grubtide-server over loopback: many client threads, each with its own kept-alive
// HTTP connection, doing e-mail sign-ins (argon2id at libsodium's interactive limits, two
// hashes at once), reads of their own record, score reports and a mix of reads and writes,
// on SQLite in WAL mode with synchronous=FULL.
//
// Reported per benchmark: items_per_second (requests per second over all threads), errors
// (requests that did not get their expected 2xx; must be 0) and p50/p99 latency in ms (each
// thread's percentile, averaged over the threads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "server/Secrets.h"
#include "services/HttpTransport.h"

namespace {

using namespace grubtide;
using Json = nlohmann::json;

constexpr int kClients = 64;
constexpr const char* kPassword = "benchmark password";

struct Client {
    std::string email;
    std::string accountToken;
    std::string recordTarget;
    std::string playerToken;
};

// One server for the whole run, with real (interactive) hashing and the real clock.
class Environment {
public:
    static Environment& Get() {
        static Environment environment;
        return environment;
    }

    [[nodiscard]] const Client& ClientFor(int thread) const {
        return clients_[static_cast<std::size_t>(thread % kClients)];
    }
    [[nodiscard]] std::string BaseUrl() const { return server_->BaseUrl(); }

private:
    Environment() {
        server::BackendConfig config;
        config.secretKey = server::DeriveSecretKey(server::RandomToken());
        server_ = std::make_unique<testing::TestServer>(true, std::move(config));
        clients_.resize(kClients);
        std::vector<std::thread> workers;
        for (int worker = 0; worker < 8; ++worker) {
            workers.emplace_back([this, worker] {
                services::HttpTransport transport(server_->BaseUrl());
                for (int i = worker; i < kClients; i += 8) {
                    Prepare(transport, i);
                }
            });
        }
        for (std::thread& thread : workers) {
            thread.join();
        }
    }

    void Prepare(services::HttpTransport& transport, int index) {
        Client& client = clients_[static_cast<std::size_t>(index)];
        client.email = "player" + std::to_string(index) + "@example.com";
        const auto signUp =
            transport.Send({"POST", "/v1/accounts", "",
                            Json{{"email", client.email}, {"password", kPassword}}.dump()});
        const Json account = Json::parse(signUp.body);
        client.accountToken = account.at("token");
        client.recordTarget = "/v1/db/users/" + account.at("user").at("uid").get<std::string>();
        (void)transport.Send({"PUT", client.recordTarget, client.accountToken,
                              R"({"value":{"username":"p","hearts":5,"score":0}})"});
        const auto player =
            transport.Send({"POST", "/v1/games/players/session", "",
                            Json{{"playerId", "bench-player-" + std::to_string(index)},
                                 {"secret", "bench-secret-0123456789abcdefghijklmnopqrstuvwxyz"},
                                 {"displayName", "Player " + std::to_string(index)}}
                                .dump()});
        client.playerToken = Json::parse(player.body).at("token");
    }

    std::unique_ptr<testing::TestServer> server_;
    std::vector<Client> clients_;
};

// Times each request of one thread and reports the counters.
class Meter {
public:
    explicit Meter(benchmark::State& state) : state_(state) { latenciesMs_.reserve(1 << 16); }

    void Request(services::HttpTransport& transport, const services::TransportRequest& request) {
        const auto start = std::chrono::steady_clock::now();
        const services::TransportResponse response = transport.Send(request);
        const auto end = std::chrono::steady_clock::now();
        latenciesMs_.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (response.status < 200 || response.status >= 300) {
            ++errors_;
        }
    }

    ~Meter() {
        state_.SetItemsProcessed(static_cast<std::int64_t>(latenciesMs_.size()));
        state_.counters["errors"] = benchmark::Counter(static_cast<double>(errors_));
        std::sort(latenciesMs_.begin(), latenciesMs_.end());
        const auto percentile = [&](double p) {
            if (latenciesMs_.empty()) {
                return 0.0;
            }
            return latenciesMs_[static_cast<std::size_t>(p * (latenciesMs_.size() - 1))];
        };
        state_.counters["p50_ms"] =
            benchmark::Counter(percentile(0.50), benchmark::Counter::kAvgThreads);
        state_.counters["p99_ms"] =
            benchmark::Counter(percentile(0.99), benchmark::Counter::kAvgThreads);
    }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

private:
    benchmark::State& state_;
    std::vector<double> latenciesMs_;
    std::int64_t errors_ = 0;
};

void BM_SignIn(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    const std::string body = Json{{"email", client.email}, {"password", kPassword}}.dump();
    Meter meter(state);
    for (auto _ : state) {
        meter.Request(transport, {"POST", "/v1/accounts/signin", "", body});
    }
}

void BM_RecordRead(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    Meter meter(state);
    for (auto _ : state) {
        meter.Request(transport, {"GET", client.recordTarget, client.accountToken, ""});
    }
}

void BM_ScoreWrite(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    const std::string target =
        std::string("/v1/games/leaderboards/") + server::kDefaultLeaderboardId + "/scores";
    Meter meter(state);
    std::int64_t score = 0;
    for (auto _ : state) {
        meter.Request(transport,
                      {"POST", target, client.playerToken, Json{{"score", ++score}}.dump()});
    }
}

// Four reads to one write: record reads, then a high-score raise or a score report.
void BM_MixedReadWrite(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    const std::string scores =
        std::string("/v1/games/leaderboards/") + server::kDefaultLeaderboardId + "/scores";
    Meter meter(state);
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        if (round % 5 == 1) {
            meter.Request(transport,
                          {"POST", scores, client.playerToken, Json{{"score", round}}.dump()});
        } else if (round % 5 == 3) {
            meter.Request(transport,
                          {"POST", client.recordTarget + "/highscore", client.accountToken,
                           Json{{"op", "max"}, {"value", round}}.dump()});
        } else {
            meter.Request(transport, {"GET", client.recordTarget, client.accountToken, ""});
        }
    }
}

BENCHMARK(BM_SignIn)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK(BM_RecordRead)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();
BENCHMARK(BM_ScoreWrite)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();
BENCHMARK(BM_MixedReadWrite)->Threads(16)->Threads(64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
