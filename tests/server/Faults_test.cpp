// Faults an operator meets: a database that hangs, a lock that is never let go. Every request
// still ends with an answer, 503 with Retry-After while the store does not answer, and
// readiness says so until it answers again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "TempPostgres.h"
#include "TestServer.h"

namespace grubtide::server {
namespace {

using testing::HttpReply;

// `count` calls at once, as many clients would make them.
std::vector<HttpReply> AtOnce(int count, const std::function<HttpReply(int)>& call) {
    std::vector<HttpReply> replies(static_cast<std::size_t>(count));
    std::vector<std::jthread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] { replies[static_cast<std::size_t>(i)] = call(i); });
    }
    threads.clear();
    return replies;
}

bool RetryAfterGiven(const HttpReply& reply) {
    return reply.head.find("\r\nRetry-After: ") != std::string::npos;
}

// Calls `call` until it gives `status`, at most `tries` times with a pause between.
int StatusSoon(int status, const std::function<int()>& call, int tries = 100) {
    int got = 0;
    for (int i = 0; i < tries && (got = call()) != status; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
}

// SIGSTOP of PostgreSQL, as a stalled disk or a partition stops it: before, every request hung
// until the client gave up, and slots piled up until new connections got 429.
TEST(StoreFaults, APostgresThatHangsGets503sAndReadinessFollowsIt) {
    auto postgres = testing::TempPostgres::Private();
    const testing::TempFolder folder;
    const std::filesystem::path errorLog = folder.Path() / "error.log";
    std::vector<std::string> arguments = testing::ServerProcess::kNoLimits;
    arguments.insert(arguments.end(),
                     {"--request-deadline-ms", "1000", "--error-log", errorLog.string()});
    testing::ServerProcess server(GRUBTIDE_SERVER_BINARY, postgres->FreshSchemaUri(), arguments);
    const auto call = [&](const std::string& method, const std::string& target,
                          const std::string& token, const std::string& body) {
        return testing::HttpCall(server.Port(), method, target, token, body);
    };
    const HttpReply session = call("POST", "/v1/devices/session", "",
                                   R"({"deviceId":"d1","secret":")" + std::string(40, 's') + "\"}");
    ASSERT_EQ(session.status, 201) << session.body;
    const std::string token = nlohmann::json::parse(session.body).at("token");
    const std::string record = "/v1/db/users/d1";
    ASSERT_EQ(call("PUT", record, token, R"({"value":{"a":1}})").status, 200);
    ASSERT_EQ(call("GET", "/readyz", "", "").status, 200);

    postgres->Pause();
    // Two waves of reads and writes: the first wave's connections must not hold up the second.
    for (int wave = 0; wave < 2; ++wave) {
        const std::vector<HttpReply> replies = AtOnce(24, [&](int i) {
            return i % 2 == 0 ? call("GET", record, token, "")
                              : call("PUT", record + "/b", token, R"({"value":2})");
        });
        for (std::size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].status, 503) << "wave " << wave << " request " << i;
            EXPECT_TRUE(RetryAfterGiven(replies[i])) << replies[i].head;
        }
    }
    const HttpReply notReady = call("GET", "/readyz", "", "");
    EXPECT_EQ(notReady.status, 503) << notReady.body;
    EXPECT_TRUE(RetryAfterGiven(notReady)) << notReady.head;
    EXPECT_EQ(call("GET", "/healthz", "", "").status, 200);  // the process itself answers

    postgres->Resume();
    EXPECT_EQ(StatusSoon(200, [&] { return call("GET", "/readyz", "", "").status; }), 200);
    EXPECT_EQ(call("PUT", record + "/c", token, R"({"value":3})").status, 200);
    EXPECT_EQ(call("GET", record + "/a", token, "").body, R"({"exists":true,"value":1})");

    // Some fifty failures, alike but for their paths: summed, not a line each.
    EXPECT_EQ(server.Stop(), 0);
    std::ifstream file(errorLog);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    const auto summed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("more like this in") != std::string::npos;
    });
    EXPECT_GT(summed, 0);
    EXPECT_LT(lines.size(), 20u) << lines.size() << " lines";
}

// Another process holds SQLite's write lock: writes queue up behind the one that waits for it.
// Before, each waited its turn of the busy timeout, and all but the first outlasted a client.
TEST(StoreFaults, WritesStuckBehindALockAreAnsweredAtTheDeadline) {
    HttpServerOptions options;
    options.answerDeadlineMs = 500;
    testing::TestServer server(options);
    Request device;
    device.method = "POST";
    device.target = "/v1/devices/session";
    device.body = R"({"deviceId":"d1","secret":")" + std::string(40, 's') + "\"}";
    const std::string token = nlohmann::json::parse(server.Backend().Handle(device).body)["token"];

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((server.Folder() / "test.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::vector<HttpReply> replies = AtOnce(12, [&](int i) {
        return testing::HttpCall(server.Port(), "PUT", "/v1/db/users/d1/k" + std::to_string(i),
                                 token, R"({"value":1})");
    });
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].status, 503) << i;
        EXPECT_TRUE(RetryAfterGiven(replies[i])) << replies[i].head;
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(StatusSoon(200,
                         [&] {
                             return testing::HttpCall(server.Port(), "PUT", "/v1/db/users/d1/z",
                                                      token, R"({"value":1})")
                                 .status;
                         }),
              200);
}

}  // namespace
}  // namespace grubtide::server
