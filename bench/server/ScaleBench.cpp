// Scale and abuse, each side by side in one run:
//   - BM_MixedProcesses: mixed reads and writes (4 record reads to 1 child write) from 32 client
//     threads with kept-alive connections spread over 1, 2 or 4 grubtide-server processes on
//     one PostgreSQL, and over one process on SQLite; requests per second and p99 over all.
//   - BM_NormalUseDuringFloods: 32 normal clients (each its own address and device, 8 requests
//     a second) against one server with the default limits on, first quiet, then while one
//     address holds 600 idle sockets and another creates identities with 60 KB records as fast
//     as it can; p99 of the normal requests in each phase.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "TempPostgres.h"
#include "TestServer.h"
#include "server/Secrets.h"
#include "services/HttpTransport.h"

namespace {

using namespace grubtide;
using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// Sorts the caller's vector in place and picks one element without interpolating: the index p * (n
// - 1) is cut to a whole number, so 100 values at p = 0.99 give 98.01 and thus index 98. An empty
// vector yields 0. Since it reorders the values, call it only once no thread is still appending.
double Quantile(std::vector<double>& values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

double MsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Every device of both benchmarks shares this secret; the device id alone tells them apart.
const std::string kSecret(40, 's');

// The JSON is joined by hand with no escaping, so an id must hold no quotes, backslashes or
// control characters. The ids made here are letters, digits and hyphens.
std::string DeviceBody(const std::string& id) {
    return R"({"deviceId":")" + id + R"(","secret":")" + kSecret + "\"}";
}

// The server starts on the first call and lives until the process exits, so a run with only the
// SQLite case never starts it. Each benchmark run asks it for a schema of its own.
testing::TempPostgres& BenchPostgres() {
    static const std::unique_ptr<testing::TempPostgres> server = testing::TempPostgres::Private();
    return *server;
}

constexpr int kMixedClients = 32;
constexpr auto kMixedDuration = std::chrono::seconds(3);

// Arguments: store (0 SQLite, 1 PostgreSQL), number of server processes.
void BM_MixedProcesses(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    const auto processes = static_cast<std::size_t>(state.range(1));
    // Declared before the servers so that it is destroyed after them, when no process has the
    // SQLite file in it open any more.
    testing::TempFolder folder;
    const std::string database =
        postgres ? BenchPostgres().FreshSchemaUri() : (folder.Path() / "bench.db").string();
    std::vector<std::unique_ptr<testing::ServerProcess>> servers;
    for (std::size_t i = 0; i < processes; ++i) {
        // Every process gets the same database string; that shared store is all that ties them
        // together.
        servers.push_back(std::make_unique<testing::ServerProcess>(
            GRUBTIDE_SERVER_BINARY, database, testing::ServerProcess::kNoLimits));
    }
    std::vector<std::string> tokens;
    for (int client = 0; client < kMixedClients; ++client) {
        // All sessions are opened at the first process, yet the clients later use them at the
        // others too, so a token has to be good at any process on the same store. A reply without
        // a token throws here and ends the setup.
        const auto reply = testing::HttpCall(servers[0]->Port(), "POST", "/v1/devices/session", "",
                                             DeviceBody("mixed-" + std::to_string(client)));
        tokens.push_back(Json::parse(reply.body).at("token"));
    }
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<std::int64_t> errors = 0;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        std::vector<std::thread> threads;
        for (int client = 0; client < kMixedClients; ++client) {
            // The client number is captured by value because the loop variable changes while the
            // thread runs; everything taken by reference outlives the join below.
            threads.emplace_back([&, client] {
                // Clients are dealt out round robin: with 4 processes, client 5 talks to process
                // 1, and each process serves 8 of the 32.
                const std::string base =
                    "http://127.0.0.1:" + std::to_string(servers[client % processes]->Port());
                services::HttpTransport transport(base);
                const std::string record = "/v1/db/users/mixed-" + std::to_string(client);
                const std::string& token = tokens[static_cast<std::size_t>(client)];
                std::vector<double> own;
                // All threads measure against the one shared start, so they stop together, each
                // after finishing the request it has under way.
                for (std::int64_t round = 0; SteadyClock::now() - start < kMixedDuration; ++round) {
                    const auto sent = SteadyClock::now();
                    // Rounds 0 to 3 read the whole record and round 4 writes its score, which
                    // gives the 4 to 1 mix. A client touches only its own record.
                    const auto reply = round % 5 == 4
                                           ? transport.Send({"PUT", record + "/score", token,
                                                             Json{{"value", round}}.dump()})
                                           : transport.Send({"GET", record, token, ""});
                    own.push_back(MsSince(sent));
                    errors += reply.status == 200 ? 0 : 1;
                }
                // Latencies are gathered per thread and merged once at the end, so waiting for
                // this lock never falls between timed requests.
                const std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), own.begin(), own.end());
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Taken after the joins, so the rate is divided by the time really spent, including last
        // requests that ran past the 3 seconds.
        const double seconds = MsSince(start) / 1000.0;
        state.counters["rps"] = static_cast<double>(latencies.size()) / seconds;
    }
    state.counters["p50_ms"] = Quantile(latencies, 0.50);
    state.counters["p99_ms"] = Quantile(latencies, 0.99);
    state.counters["errors"] = static_cast<double>(errors.load());
    state.SetLabel(std::string(postgres ? "PostgreSQL" : "SQLite") + ", " +
                   std::to_string(processes) + " process(es)");
}

constexpr int kNormalClients = 32;
constexpr auto kPhase = std::chrono::seconds(3);

void BM_NormalUseDuringFloods(benchmark::State& state) {
    server::BackendConfig config;  // the default limits, on the real clock
    config.secretKey = server::DeriveSecretKey(server::RandomToken());
    config.hashLimits = server::MinimumHashLimits();
    config.errorLog = server::ErrorLog();
    testing::TestServer server(config, server::HttpServerOptions{});
    const std::uint16_t port = server.Port();

    // Each normal client its own address (127.0.1.x) and device.
    std::vector<std::string> addresses;
    std::vector<std::string> tokens;
    for (int client = 0; client < kNormalClients; ++client) {
        addresses.push_back("127.0.1." + std::to_string(client + 1));
        const auto reply = testing::HttpCall(port, "POST", "/v1/devices/session", "",
                                             DeviceBody("normal-" + std::to_string(client)),
                                             addresses.back().c_str());
        tokens.push_back(Json::parse(reply.body).at("token"));
    }
    std::atomic<bool> flooding = false;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::vector<double> quiet;
    std::vector<double> flooded;
    std::atomic<std::int64_t> errors = 0;
    std::atomic<std::int64_t> attackRequests = 0;
    std::atomic<std::int64_t> identitiesMade = 0;
    std::atomic<int> socketsHeld = 0;

    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int client = 0; client < kNormalClients; ++client) {
            threads.emplace_back([&, client] {
                const std::string record = "/v1/db/users/normal-" + std::to_string(client);
                // The pointer stays valid because the address list is complete before the first
                // thread starts and is not changed afterwards.
                const char* from = addresses[static_cast<std::size_t>(client)].c_str();
                for (std::int64_t round = 0; !stop; ++round) {
                    const auto sent = SteadyClock::now();
                    // Read before sending, so a request that straddles the switch counts for the
                    // phase in which it began.
                    const bool during = flooding;
                    const auto reply =
                        round % 2 == 0
                            ? testing::HttpCall(port, "GET", record, tokens[client], "", from)
                            : testing::HttpCall(port, "PUT", record + "/score", tokens[client],
                                                Json{{"value", round}}.dump(), from);
                    const double ms = MsSince(sent);
                    errors += reply.status == 200 ? 0 : 1;
                    {
                        const std::lock_guard lock(mutex);
                        (during ? flooded : quiet).push_back(ms);
                    }
                    // Paced from the moment of sending: 125 ms apart makes 8 a second. A request
                    // that took 200 ms is followed at once by the next, with no burst to catch up.
                    std::this_thread::sleep_until(sent + std::chrono::milliseconds(125));
                }
            });
        }
        // The quiet phase yields about 32 * 8 * 3 = 768 samples, so its p99 rests on the slowest
        // eight or so.
        std::this_thread::sleep_for(kPhase);
        // Set before the sockets are opened, so normal requests sent while they are being opened
        // already count as flooded.
        flooding = true;
        // 600 idle sockets from one address, held for the whole phase.
        std::vector<int> idle;
        for (int i = 0; i < 600; ++i) {
            idle.push_back(testing::OpenIdleConnection(port, "127.0.0.2"));
        }
        // 16 threads making identities with 60 KB records from another address.
        std::atomic<bool> attacking = true;
        std::vector<std::thread> attackers;
        const std::string bulk = Json{{"value", {{"blob", std::string(60 * 1000, 'x')}}}}.dump();
        for (int t = 0; t < 16; ++t) {
            attackers.emplace_back([&, t] {
                for (int i = 0; attacking; ++i) {
                    // Thread and round together make each id unique, so every session request asks
                    // for a new identity.
                    const std::string id = "flood-" + std::to_string(t) + "-" + std::to_string(i);
                    const auto made = testing::HttpCall(port, "POST", "/v1/devices/session", "",
                                                        DeviceBody(id), "127.0.0.3");
                    ++attackRequests;
                    // Only a 201 is followed by the bulky write; after any other answer the thread
                    // tries the next id without a pause.
                    if (made.status == 201) {
                        ++identitiesMade;
                        const std::string token = Json::parse(made.body).at("token");
                        (void)testing::HttpCall(port, "PUT", "/v1/db/users/" + id, token, bulk,
                                                "127.0.0.3");
                        ++attackRequests;
                    }
                }
            });
        }
        std::this_thread::sleep_for(kPhase);
        for (const int fd : idle) {
            char probe = 0;
            // Peeking without waiting returns 0 once the server has closed the connection and a
            // positive count if it sent something; an open, silent socket gives -1 and is counted.
            // This runs before the stop flags are set, while the flood is still on.
            socketsHeld += fd >= 0 && recv(fd, &probe, 1, MSG_DONTWAIT | MSG_PEEK) < 0 ? 1 : 0;
        }
        stop = true;
        attacking = false;
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (std::thread& thread : attackers) {
            thread.join();
        }
        // Closed only after all threads have joined, so the last flooded requests still compete
        // with the held sockets.
        for (const int fd : idle) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    state.counters["quiet_p99_ms"] = Quantile(quiet, 0.99);
    state.counters["flood_p99_ms"] = Quantile(flooded, 0.99);
    state.counters["normal_requests"] = static_cast<double>(quiet.size() + flooded.size());
    state.counters["normal_errors"] = static_cast<double>(errors.load());
    state.counters["idle_sockets_kept_open"] = socketsHeld.load();
    state.counters["flood_identities_made"] = static_cast<double>(identitiesMade.load());
    state.counters["flood_requests"] = static_cast<double>(attackRequests.load());
}

// One iteration is enough because the body runs for its own fixed time. Real time is used since
// the work happens in other threads and processes, which the main thread's CPU time would miss.
BENCHMARK(BM_MixedProcesses)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The single iteration spans both phases, and the body relies on it: the flooding and stop flags
// are set once and not reset.
BENCHMARK(BM_NormalUseDuringFloods)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
