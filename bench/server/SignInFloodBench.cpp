// An honest sign-in while wrong passwords flood the server, side by side in one run: quiet, 32
// connections from one address, and 32 from each of 12 addresses, every flooding request a
// fresh e-mail so the throttle never spares a hash. The server is the real program with its
// defaults (interactive argon2id, password workers sized to the machine); the honest client
// signs in from an address of its own ten times a second. Counters: the honest sign-ins' p50
// and p99 and failures, and what the flood got (hashed and refused).
//
// GRUBTIDE_BENCH_SERVER=path runs another build of grubtide-server instead, to compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "TestServer.h"

namespace {

using namespace grubtide;
using SteadyClock = std::chrono::steady_clock;

constexpr int kHonestSignIns = 100;
constexpr auto kHonestInterval = std::chrono::milliseconds(100);
constexpr auto kFloodWarmUp = std::chrono::seconds(1);

double Quantile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

std::string ServerBinary() {
    const char* other = std::getenv("GRUBTIDE_BENCH_SERVER");
    return other != nullptr && *other != '\0' ? other : GRUBTIDE_SERVER_BINARY;
}

// Arguments: flooding addresses, connections from each.
void BM_SignInDuringFlood(benchmark::State& state) {
    const int addresses = static_cast<int>(state.range(0));
    const int connections = static_cast<int>(state.range(1));
    testing::TempFolder folder;
    testing::ServerProcess server(ServerBinary(), (folder.Path() / "bench.db").string(),
                                  {"--access-log", "off"});
    const std::uint16_t port = server.Port();
    const std::string honestBody = R"({"email":"ann@example.com","password":"correct horse"})";
    const char* honestAddress = "127.0.0.2";
    if (testing::HttpCall(port, "POST", "/v1/accounts", "", honestBody, honestAddress).status !=
        201) {
        state.SkipWithError("the honest account could not be made");
        return;
    }

    std::vector<double> honest;
    int honestFailures = 0;
    std::atomic<std::int64_t> hashed = 0;   // 401: the flood got its hash
    std::atomic<std::int64_t> refused = 0;  // 429 or 503: turned away without one
    for (auto _ : state) {
        std::atomic<bool> flooding = true;
        std::vector<std::thread> flood;
        for (int a = 0; a < addresses; ++a) {
            const std::string from = "127.0.3." + std::to_string(a + 1);
            for (int c = 0; c < connections; ++c) {
                flood.emplace_back([&, from, c] {
                    for (int i = 0; flooding; ++i) {
                        const std::string body = R"({"email":"guess-)" + std::to_string(c) + "-" +
                                                 std::to_string(i) + R"(@example.com",)" +
                                                 R"("password":"wrong horse"})";
                        const int status = testing::HttpCall(port, "POST", "/v1/accounts/signin",
                                                             "", body, from.c_str())
                                               .status;
                        (status == 401 ? hashed : refused) += 1;
                    }
                });
            }
        }
        if (addresses > 0) {
            std::this_thread::sleep_for(kFloodWarmUp);
        }
        for (int i = 0; i < kHonestSignIns; ++i) {
            const auto sent = SteadyClock::now();
            const int status = testing::HttpCall(port, "POST", "/v1/accounts/signin", "",
                                                 honestBody, honestAddress)
                                   .status;
            honest.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - sent).count());
            honestFailures += status == 200 ? 0 : 1;
            std::this_thread::sleep_until(sent + kHonestInterval);
        }
        flooding = false;
        for (std::thread& thread : flood) {
            thread.join();
        }
    }
    state.counters["honest_p50_ms"] = Quantile(honest, 0.50);
    state.counters["honest_p99_ms"] = Quantile(honest, 0.99);
    state.counters["honest_failures"] = honestFailures;
    state.counters["flood_hashed"] = static_cast<double>(hashed.load());
    state.counters["flood_refused"] = static_cast<double>(refused.load());
    state.SetLabel(addresses == 0 ? "quiet"
                                  : std::to_string(addresses) + " address(es) x " +
                                        std::to_string(connections) + " connections");
}

BENCHMARK(BM_SignInDuringFlood)
    ->Args({0, 0})
    ->Args({1, 32})
    ->Args({12, 32})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
