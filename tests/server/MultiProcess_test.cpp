// Several grubtide-server processes on one PostgreSQL database, under load from clients that
// spread themselves over the servers (each client goes round the list and moves on to the next
// server when one does not answer; no load balancer). Killing one server with SIGKILL loses
// no acknowledged write and the others keep answering; killing PostgreSQL itself turns
// requests into 503 until it is back, and then nothing acknowledged is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "TempPostgres.h"

namespace grubtide::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

using testing::ServerProcess;
using Reply = testing::HttpReply;

Reply Call(std::uint16_t port, const std::string& method, const std::string& target,
           const std::string& token, const std::string& body) {
    return testing::HttpCall(port, method, target, token, body);
}

// Clients writing numbered children of their own device records, each write retried on the
// next server until one acknowledges it; what was acknowledged is read back at the end.
class Load {
public:
    static constexpr int kClients = 6;
    static constexpr int kWrites = 120;

    explicit Load(std::vector<std::uint16_t> ports) : ports_(std::move(ports)) {
        for (int client = 0; client < kClients; ++client) {
            const std::string id = "device-" + std::to_string(client);
            const Reply session =
                Send(client, "POST", "/v1/devices/session", "",
                     R"({"deviceId":")" + id + R"(","secret":")" + std::string(40, 's') + "\"}");
            tokens_.push_back(nlohmann::json::parse(session.body).at("token"));
        }
    }

    // Runs the writes; `midway` is called once, after a third of them. Should `midway` throw
    // (PostgreSQL would not start again), the writers stop and the test fails with its reason
    // instead of aborting on running threads.
    void Run(const std::function<void()>& midway) {
        std::vector<std::jthread> threads;
        for (int client = 0; client < kClients; ++client) {
            threads.emplace_back([this, client] { Write(client); });
        }
        while (done_.load() < kClients * kWrites / 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        try {
            midway();
        } catch (...) {
            stop_ = true;
            throw;
        }
        afterMidway_ = true;
    }

    // Children acknowledged but not found with their value, read through `port`.
    [[nodiscard]] int Missing(std::uint16_t port) {
        int missing = 0;
        for (int client = 0; client < kClients; ++client) {
            const Reply record = Call(port, "GET", "/v1/db/users/device-" + std::to_string(client),
                                      tokens_[static_cast<std::size_t>(client)], "");
            const auto value = nlohmann::json::parse(record.body).at("value");
            for (int i = 0; i < kWrites; ++i) {
                std::string key(1, 'k');  // append: GCC 12 warns falsely on "k" + to_string
                key.append(std::to_string(i));
                missing += (value.contains(key) && value[key] == i) ? 0 : 1;
            }
        }
        return missing;
    }

    std::atomic<int> done_ = 0;
    std::atomic<int> answeredAfterMidway_ = 0;  // 200s after the midway call
    std::atomic<int> unavailable_ = 0;          // 503s
    std::atomic<int> otherFailures_ = 0;        // any other status but 200, 503 and no answer

private:
    Reply Send(int client, const std::string& method, const std::string& target,
               const std::string& token, const std::string& body) {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(60);
        for (std::size_t attempt = static_cast<std::size_t>(client);
             SteadyClock::now() < deadline && !stop_; ++attempt) {
            const Reply reply = Call(ports_[attempt % ports_.size()], method, target, token, body);
            if (reply.status >= 200 && reply.status < 300) {
                return reply;
            }
            if (reply.status == 503) {
                ++unavailable_;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else if (reply.status != 0) {
                ++otherFailures_;
                return reply;
            }
        }
        ++otherFailures_;
        return {};
    }

    void Write(int client) {
        const std::string target = "/v1/db/users/device-" + std::to_string(client) + "/k";
        for (int i = 0; i < kWrites && !stop_; ++i) {
            const Reply reply = Send(client + i, "PUT", target + std::to_string(i),
                                     tokens_[static_cast<std::size_t>(client)],
                                     R"({"value":)" + std::to_string(i) + "}");
            if (reply.status == 200 && afterMidway_) {
                ++answeredAfterMidway_;
            }
            ++done_;
        }
    }

    std::vector<std::uint16_t> ports_;
    std::vector<std::string> tokens_;
    std::atomic<bool> afterMidway_ = false;
    std::atomic<bool> stop_ = false;
};

TEST(MultiProcess, KillingOneOfThreeServersLosesNoAcknowledgedWrite) {
    auto postgres = testing::TempPostgres::Private();
    const std::string database = postgres->FreshSchemaUri();
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (int i = 0; i < 3; ++i) {
        servers.push_back(std::make_unique<ServerProcess>(GRUBTIDE_SERVER_BINARY, database,
                                                          ServerProcess::kNoLimits));
    }
    Load load({servers[0]->Port(), servers[1]->Port(), servers[2]->Port()});
    load.Run([&] { servers[1]->Kill(); });
    EXPECT_EQ(load.otherFailures_.load(), 0);
    EXPECT_GT(load.answeredAfterMidway_.load(), Load::kClients * Load::kWrites / 3);
    EXPECT_EQ(load.Missing(servers[0]->Port()), 0);
    EXPECT_EQ(load.Missing(servers[2]->Port()), 0);
}

TEST(MultiProcess, APostgresCrashGives503sThenNothingAcknowledgedIsMissing) {
    auto postgres = testing::TempPostgres::Private();
    const std::string database = postgres->FreshSchemaUri();
    ServerProcess first(GRUBTIDE_SERVER_BINARY, database, ServerProcess::kNoLimits);
    ServerProcess second(GRUBTIDE_SERVER_BINARY, database, ServerProcess::kNoLimits);
    Load load({first.Port(), second.Port()});
    load.Run([&] {
        postgres->Kill();
        // Down long enough for every client to meet the outage.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        postgres->Start();
    });
    EXPECT_GT(load.unavailable_.load(), 0) << "no request saw the database down";
    EXPECT_EQ(load.otherFailures_.load(), 0);
    EXPECT_EQ(load.Missing(first.Port()), 0);
    EXPECT_EQ(load.Missing(second.Port()), 0);
}

}  // namespace
}  // namespace grubtide::server
