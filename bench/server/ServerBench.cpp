// Load on grubtide-server over loopback: many client threads, each with its own kept-alive
// HTTP connection, doing e-mail sign-ins (argon2id at libsodium's interactive limits, two
// hashes at once), reads of their own record, score reports and a mix of reads and writes,
// on SQLite in WAL mode with synchronous=FULL.
//
// Reported per benchmark: items_per_second (requests per second over all threads), errors
// (requests that did not get their expected 2xx; must be 0) and p50/p99 latency in ms over all
// requests of all threads together.
//
// Large records: a device record of nearly 256 KiB (17,000 keys) read and written one child at
// a time and read whole, and another user's requests timed while one client hammers it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "server/PasswordHasher.h"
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
        // Every client of the load comes from 127.0.0.1; the limits get their own benchmark.
        config.addressRate = {};
        config.identityRate = {};
        config.newIdentities = {};
        server::HttpServerOptions http;
        http.perAddressConnections = 0;
        server_ = std::make_unique<testing::TestServer>(std::move(config), http);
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
// The p-quantile of ascending `sorted`, 0 when it is empty.
double Quantile(const std::vector<double>& sorted, double p) {
    return sorted.empty()
               ? 0.0
               : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// Latencies of every thread of one benchmark run; the last thread to hand its share in
// computes the quantiles over all of them and reports them on its own state (counters are
// summed over threads, so only one thread sets them).
class LatencyPool {
public:
    void Add(benchmark::State& state, std::vector<double>& latencies) {
        const std::lock_guard lock(mutex_);
        all_.insert(all_.end(), latencies.begin(), latencies.end());
        if (++arrived_ < state.threads()) {
            return;
        }
        std::sort(all_.begin(), all_.end());
        state.counters["p50_ms"] = benchmark::Counter(Quantile(all_, 0.50));
        state.counters["p99_ms"] = benchmark::Counter(Quantile(all_, 0.99));
        all_.clear();
        arrived_ = 0;
    }

private:
    std::mutex mutex_;
    std::vector<double> all_;
    int arrived_ = 0;
};

class Meter {
public:
    Meter(benchmark::State& state, LatencyPool& pool) : state_(state), pool_(pool) {
        latenciesMs_.reserve(1 << 16);
    }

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
        pool_.Add(state_, latenciesMs_);
    }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

private:
    benchmark::State& state_;
    LatencyPool& pool_;
    std::vector<double> latenciesMs_;
    std::int64_t errors_ = 0;
};

void BM_SignIn(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    const std::string body = Json{{"email", client.email}, {"password", kPassword}}.dump();
    static LatencyPool pool;
    Meter meter(state, pool);
    for (auto _ : state) {
        meter.Request(transport, {"POST", "/v1/accounts/signin", "", body});
    }
}

void BM_RecordRead(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    static LatencyPool pool;
    Meter meter(state, pool);
    for (auto _ : state) {
        meter.Request(transport, {"GET", client.recordTarget, client.accountToken, ""});
    }
}

void BM_ScoreWrite(benchmark::State& state) {
    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    const std::string target =
        std::string("/v1/games/leaderboards/") + server::kDefaultLeaderboardId + "/scores";
    static LatencyPool pool;
    Meter meter(state, pool);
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
    static LatencyPool pool;
    Meter meter(state, pool);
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

// Sign-ins run on their own workers: four threads keep the hashing slots busy while sixteen
// others read for as long as the sign-ins go on. Reported over the readers only, by thread 0
// once every thread is done.
constexpr int kMixThreads = 20;
constexpr int kSigningThreads = 4;

void BM_ReadsDuringSignIns(benchmark::State& state) {
    static std::barrier<> started(kMixThreads);
    static std::barrier<> finished(kMixThreads);
    static std::mutex mutex;
    static std::vector<double> readLatenciesMs;
    static std::int64_t errors = 0;
    static std::int64_t signIns = 0;
    static std::atomic<int> signing{0};
    if (state.thread_index() == 0) {
        readLatenciesMs.clear();
        errors = 0;
        signIns = 0;
        signing = kSigningThreads;
    }
    started.arrive_and_wait();

    const Client& client = Environment::Get().ClientFor(state.thread_index());
    services::HttpTransport transport(Environment::Get().BaseUrl());
    const bool signer = state.thread_index() < kSigningThreads;
    const services::TransportRequest request =
        signer ? services::TransportRequest{"POST", "/v1/accounts/signin", "",
                                            Json{{"email", client.email}, {"password", kPassword}}
                                                .dump()}
               : services::TransportRequest{"GET", client.recordTarget, client.accountToken, ""};
    std::vector<double> latencies;
    std::int64_t failed = 0;
    const auto once = [&] {
        const auto start = std::chrono::steady_clock::now();
        const services::TransportResponse response = transport.Send(request);
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        failed += response.status == 200 ? 0 : 1;
    };
    const auto begin = std::chrono::steady_clock::now();
    benchmark::IterationCount iteration = 0;
    for (auto _ : state) {
        once();
        // The loop's end waits for every thread, so a signer says it is done in its last pass.
        if (signer && ++iteration == state.max_iterations) {
            --signing;
        }
        while (!signer && signing.load() > 0) {
            once();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    {
        const std::lock_guard lock(mutex);
        errors += failed;
        if (signer) {
            signIns += static_cast<std::int64_t>(latencies.size());
        } else {
            readLatenciesMs.insert(readLatenciesMs.end(), latencies.begin(), latencies.end());
        }
    }
    finished.arrive_and_wait();
    if (state.thread_index() == 0) {
        std::sort(readLatenciesMs.begin(), readLatenciesMs.end());
        state.counters["reads_per_second"] =
            benchmark::Counter(static_cast<double>(readLatenciesMs.size()) / seconds);
        state.counters["signins_per_second"] =
            benchmark::Counter(static_cast<double>(signIns) / seconds);
        state.counters["read_p99_ms"] = benchmark::Counter(Quantile(readLatenciesMs, 0.99));
        state.counters["errors"] = benchmark::Counter(static_cast<double>(errors));
    }
}

// An unknown e-mail address must cost what a wrong password costs: the dummy verify against
// a real verify at interactive limits, interleaved on one thread. ratio_med near 1.
void BM_UnknownEmailVsWrongPassword(benchmark::State& state) {
    server::PasswordHasher hasher(server::InteractiveHashLimits(), 1,
                                  server::DeriveSecretKey("benchmark pepper"));
    const std::string stored = hasher.Hash(kPassword);
    std::vector<double> dummy;
    std::vector<double> real;
    const auto timed = [](std::vector<double>& into, auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        into.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    };
    for (auto _ : state) {
        timed(dummy, [&] { hasher.VerifyDummy("wrong password"); });
        timed(real, [&] { benchmark::DoNotOptimize(hasher.Verify(stored, "wrong password")); });
    }
    std::sort(dummy.begin(), dummy.end());
    std::sort(real.begin(), real.end());
    state.counters["unknown_email_ms"] = Quantile(dummy, 0.5);
    state.counters["wrong_password_ms"] = Quantile(real, 0.5);
    state.counters["ratio_med"] = Quantile(dummy, 0.5) / Quantile(real, 0.5);
}

// A device record of kLargeKeys children, filled once, just under the 256 KiB record limit.
constexpr int kLargeKeys = 17000;

struct LargeRecord {
    std::string token;
    std::string target;
};

std::string LargeKey(int index) {
    char key[16];
    std::snprintf(key, sizeof key, "k%05d", index);
    return key;
}

const LargeRecord& Large() {
    static const LargeRecord record = [] {
        services::HttpTransport transport(Environment::Get().BaseUrl());
        LargeRecord large;
        const auto session =
            transport.Send({"POST", "/v1/devices/session", "",
                            Json{{"deviceId", "bench-large"},
                                 {"secret", "bench-secret-0123456789abcdefghijklmnopqrstuvwxyz"}}
                                .dump()});
        large.token = Json::parse(session.body).at("token");
        large.target = "/v1/db/users/bench-large";
        for (int first = 0; first < kLargeKeys; first += 1000) {
            Json children = Json::object();
            for (int i = first; i < std::min(first + 1000, kLargeKeys); ++i) {
                children[LargeKey(i)] = 10000 + i;
            }
            const auto filled = transport.Send(
                {"PATCH", large.target, large.token, Json{{"children", children}}.dump()});
            if (filled.status != 200) {
                std::fprintf(stderr, "filling the large record failed: %d %s\n", filled.status,
                             filled.body.c_str());
                std::abort();
            }
        }
        return large;
    }();
    return record;
}

void BM_LargeRecordChildRead(benchmark::State& state) {
    const LargeRecord& large = Large();
    services::HttpTransport transport(Environment::Get().BaseUrl());
    static LatencyPool pool;
    Meter meter(state, pool);
    int i = 0;
    for (auto _ : state) {
        meter.Request(transport,
                      {"GET", large.target + "/" + LargeKey(++i % kLargeKeys), large.token, ""});
    }
}

void BM_LargeRecordChildWrite(benchmark::State& state) {
    const LargeRecord& large = Large();
    services::HttpTransport transport(Environment::Get().BaseUrl());
    static LatencyPool pool;
    Meter meter(state, pool);
    int i = 0;
    for (auto _ : state) {
        ++i;
        meter.Request(transport, {"PUT", large.target + "/" + LargeKey(i % kLargeKeys), large.token,
                                  Json{{"value", 10000 + i % 90000}}.dump()});
    }
}

void BM_LargeRecordWholeRead(benchmark::State& state) {
    const LargeRecord& large = Large();
    services::HttpTransport transport(Environment::Get().BaseUrl());
    static LatencyPool pool;
    Meter meter(state, pool);
    for (auto _ : state) {
        meter.Request(transport, {"GET", large.target, large.token, ""});
    }
    state.counters["keys"] = kLargeKeys;
}

// Another user's reads and high-score raises, in blocks of 100 with and without one client
// hammering the large record (whole reads and child writes back to back), side by side in one
// run. added_p99_ms is the hammered p99 less the quiet one.
void BM_OtherUserWhileLargeRecordHammered(benchmark::State& state) {
    const LargeRecord& large = Large();
    const Client& client = Environment::Get().ClientFor(1);
    std::atomic<bool> hammering = false;
    std::atomic<bool> done = false;
    std::int64_t hammerRequests = 0;
    std::thread hammer([&] {
        services::HttpTransport transport(Environment::Get().BaseUrl());
        int i = 0;
        while (!done) {
            if (!hammering) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            ++i;
            (void)transport.Send(
                i % 2 == 0 ? services::TransportRequest{"GET", large.target, large.token, ""}
                           : services::TransportRequest{"PUT", large.target + "/" + LargeKey(i),
                                                        large.token, Json{{"value", i}}.dump()});
            ++hammerRequests;
        }
    });
    services::HttpTransport transport(Environment::Get().BaseUrl());
    std::vector<double> quiet;
    std::vector<double> hammered;
    std::int64_t errors = 0;
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        if (round % 100 == 0) {
            hammering = !hammering;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the switch land
        }
        const services::TransportRequest request =
            round % 2 == 0
                ? services::TransportRequest{"GET", client.recordTarget, client.accountToken, ""}
                : services::TransportRequest{"POST", client.recordTarget + "/highscore",
                                             client.accountToken,
                                             Json{{"op", "max"}, {"value", round}}.dump()};
        const auto start = std::chrono::steady_clock::now();
        const services::TransportResponse response = transport.Send(request);
        (hammering ? hammered : quiet)
            .push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        errors += response.status == 200 ? 0 : 1;
    }
    done = true;
    hammer.join();
    std::sort(quiet.begin(), quiet.end());
    std::sort(hammered.begin(), hammered.end());
    state.counters["quiet_p99_ms"] = Quantile(quiet, 0.99);
    state.counters["hammered_p99_ms"] = Quantile(hammered, 0.99);
    state.counters["added_p99_ms"] = Quantile(hammered, 0.99) - Quantile(quiet, 0.99);
    state.counters["hammer_requests"] = static_cast<double>(hammerRequests);
    state.counters["errors"] = static_cast<double>(errors);
}

BENCHMARK(BM_SignIn)->Threads(4)->Threads(16)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_UnknownEmailVsWrongPassword)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadsDuringSignIns)->Threads(kMixThreads)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RecordRead)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();
BENCHMARK(BM_ScoreWrite)->Threads(1)->Threads(16)->Threads(64)->UseRealTime();
BENCHMARK(BM_MixedReadWrite)->Threads(16)->Threads(64)->UseRealTime();
BENCHMARK(BM_LargeRecordChildRead)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LargeRecordChildWrite)->Threads(1)->UseRealTime();
BENCHMARK(BM_LargeRecordWholeRead)->Threads(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtherUserWhileLargeRecordHammered)->Iterations(4000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
