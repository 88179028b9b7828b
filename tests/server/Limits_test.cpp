// Per-client limits: request rates per address and per identity, new identities per address,
// the record quota, connections per address, and whose address counts behind a proxy.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "TestServer.h"
#include "server/LoginThrottle.h"

namespace grubtide::server {
namespace {

const std::string kSecret(40, 's');

Request Make(const std::string& method, const std::string& target, const std::string& body,
             const std::string& address, const std::string& token = {}) {
    Request request;
    request.method = method;
    request.target = target;
    request.body = body;
    request.clientAddress = address;
    if (!token.empty()) {
        request.headers.push_back({"Authorization", "Bearer " + token});
    }
    return request;
}

Request Device(const std::string& id, const std::string& address) {
    return Make("POST", "/v1/devices/session",
                R"({"deviceId":")" + id + R"(","secret":")" + kSecret + "\"}", address);
}

TEST(Limits, RatesPerAddressPerIdentityAndNewIdentitiesEachRefuseWith429) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.addressRate = PerPeriod(4, 1000);
    config.identityRate = PerPeriod(3, 1000);
    config.newIdentities = PerPeriod(2, 3600 * 1000);
    testing::TestServer server(false, config);
    Backend& backend = server.Backend();
    const auto status = [&](const Request& request) { return backend.Handle(request).status; };

    // New identities: two devices from one address, the third waits an hour; another address
    // and an existing device are not held back.
    EXPECT_EQ(status(Device("d1", "10.0.0.1")), 201);
    EXPECT_EQ(status(Device("d2", "10.0.0.1")), 201);
    const Response third = backend.Handle(Device("d3", "10.0.0.1"));
    EXPECT_EQ(third.status, 429) << third.body;
    ASSERT_EQ(third.headers.size(), 1u);
    EXPECT_EQ(third.headers[0].name, "Retry-After");
    EXPECT_GT(std::stoi(third.headers[0].value), 1700);  // about half the hour
    EXPECT_EQ(status(Device("d3", "10.0.0.2")), 201);
    clock.Advance(1000);

    // Per address: four requests a second, whatever they are.
    const std::string token =
        nlohmann::json::parse(backend.Handle(Device("d1", "10.0.0.3")).body)["token"];
    const auto read = [&](const std::string& address) {
        return status(Make("GET", "/v1/db/users/d1", "", address, token));
    };
    EXPECT_EQ(read("10.0.0.3"), 200);
    EXPECT_EQ(read("10.0.0.3"), 200);
    EXPECT_EQ(read("10.0.0.3"), 200);  // also the identity's third
    EXPECT_EQ(read("10.0.0.3"), 429);  // fifth from this address
    // Per identity: three a second, from any address.
    EXPECT_EQ(read("10.0.0.4"), 429);
    EXPECT_EQ(status(Device("d9", "10.0.0.4")), 201);  // the address itself is not held back
    clock.Advance(1000);
    EXPECT_EQ(read("10.0.0.4"), 200);
    // In-process requests carry no address and meet only the identity limit.
    clock.Advance(1000);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(status(Device("d1", "")), 200) << i;
    }
}

TEST(Limits, RunUploadsArePacedPerPlayerAndPerAddress) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.runs.acceptedVersion = "test build";
    config.runs.perIdentity = PerPeriod(2, 3600 * 1000);
    config.runs.perAddress = PerPeriod(3, 3600 * 1000);
    testing::TestServer server(false, config);
    Backend& backend = server.Backend();
    const auto player = [&](const std::string& id) -> std::string {
        const Response made = backend.Handle(Make("POST", "/v1/games/players/session",
                                                  R"({"playerId":")" + id + R"(","secret":")" +
                                                      kSecret + R"(","displayName":")" + id + "\"}",
                                                  "10.0.9.9"));
        EXPECT_EQ(made.status, 201) << made.body;
        return nlohmann::json::parse(made.body).value("token", std::string());
    };
    int key = 0;
    const auto upload = [&](const std::string& token, const std::string& address) {
        const std::string n = std::to_string(++key);
        const std::string body =
            R"({"key":"k)" + n +
            R"(","record":{"format":1,"version":"test build","scene":"TestScene",)"
            R"("frames":600,"score":40,"events":"1 d )" +
            n + R"( 300\n","frameTimes":""}})";  // each upload another game
        return backend.Handle(Make("POST", "/v1/runs", body, address, token));
    };
    const std::string ann = player("ann");
    const std::string bob = player("bob");

    // Ann: two runs an hour, from any address.
    EXPECT_EQ(upload(ann, "10.0.0.2").status, 202);
    EXPECT_EQ(upload(ann, "10.0.0.1").status, 202);
    const Response third = upload(ann, "10.0.0.1");
    EXPECT_EQ(third.status, 429) << third.body;
    EXPECT_NE(third.body.find("Too many runs sent"), std::string::npos) << third.body;
    ASSERT_EQ(third.headers.size(), 1u);
    EXPECT_EQ(third.headers[0].name, "Retry-After");
    // One address: three tries an hour, whoever sends them (Ann's refused one counted).
    EXPECT_EQ(upload(bob, "10.0.0.1").status, 202);
    const Response flood = upload(bob, "10.0.0.1");
    EXPECT_EQ(flood.status, 429) << flood.body;
    EXPECT_NE(flood.body.find("from your address"), std::string::npos) << flood.body;
    // Bob from elsewhere is still in his own allowance; nothing refused was stored.
    EXPECT_EQ(upload(bob, "10.0.0.3").status, 202);
    EXPECT_EQ(server.Store().UnfinishedRuns(), 4);
    clock.Advance(3600 * 1000);
    EXPECT_EQ(upload(ann, "10.0.0.1").status, 202);
}

// Regression: a flood filled the queue and every newcomer got 503. Each player's line is
// bounded; the whole queue only for players already in it.
TEST(Limits, AFullQueueStillTakesAPlayersFirstRun) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.runs.acceptedVersion = "test build";
    config.runs.perIdentity = PerPeriod(0, 3600 * 1000);
    config.runs.perAddress = PerPeriod(0, 3600 * 1000);
    config.runs.maxUnfinished = 3;
    config.runs.maxUnfinishedPerPlayer = 2;
    testing::TestServer server(false, config);
    Backend& backend = server.Backend();
    const auto player = [&](const std::string& id) -> std::string {
        const Response made = backend.Handle(Make("POST", "/v1/games/players/session",
                                                  R"({"playerId":")" + id + R"(","secret":")" +
                                                      kSecret + R"(","displayName":")" + id + "\"}",
                                                  "10.0.9.9"));
        EXPECT_EQ(made.status, 201) << made.body;
        return nlohmann::json::parse(made.body).value("token", std::string());
    };
    int key = 0;
    const auto upload = [&](const std::string& token) {
        const std::string n = std::to_string(++key);
        const std::string body =
            R"({"key":"k)" + n +
            R"(","record":{"format":1,"version":"test build","scene":"TestScene",)"
            R"("frames":600,"score":40,"events":"1 d )" +
            n + R"( 300\n","frameTimes":""}})";  // each upload another game
        return backend.Handle(Make("POST", "/v1/runs", body, "10.0.0.1", token));
    };
    const std::string flood1 = player("flood-1");
    const std::string flood2 = player("flood-2");
    EXPECT_EQ(upload(flood1).status, 202);
    EXPECT_EQ(upload(flood1).status, 202);
    const Response line = upload(flood1);
    EXPECT_EQ(line.status, 429) << "one player's line holds two";
    EXPECT_NE(line.body.find("2 runs waiting"), std::string::npos) << line.body;
    EXPECT_EQ(upload(flood2).status, 202);
    const Response full = upload(flood2);
    EXPECT_EQ(full.status, 503) << "the queue holds three: " << full.body;
    // A newcomer's first run is taken however full the queue is.
    EXPECT_EQ(upload(player("honest")).status, 202);
    EXPECT_EQ(server.Store().UnfinishedRuns(), 4);
}

TEST(Limits, TheRecordQuotaRefusesAGrowingWriteAndKeepsTheRecord) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.maxRecordBytes = 200;
    testing::TestServer server(false, config);
    Backend& backend = server.Backend();
    const std::string token = nlohmann::json::parse(backend.Handle(Device("d1", "")).body)["token"];
    const auto call = [&](const std::string& method, const std::string& target,
                          const std::string& body) {
        return backend.Handle(Make(method, "/v1/db/users/d1" + target, body, "", token));
    };
    ASSERT_EQ(call("PUT", "", R"({"value":{"a":")" + std::string(100, 'x') + R"("}})").status, 200);
    for (const auto& [method, target, body] :
         {std::tuple{"PUT", "/b", R"({"value":")" + std::string(100, 'y') + "\"}"},
          std::tuple{"PATCH", "", R"({"children":{"b":")" + std::string(100, 'y') + "\"}}"},
          std::tuple{"POST", "/b",
                     R"({"op":"createIfAbsent","value":")" + std::string(100, 'y') + "\"}"}}) {
        const Response refused = call(method, target, body);
        EXPECT_EQ(refused.status, 413) << method << " " << refused.body;
    }
    EXPECT_EQ(call("GET", "", "").body,
              R"({"exists":true,"value":{"a":")" + std::string(100, 'x') + R"("}})");
    // Replacing within the quota is fine.
    EXPECT_EQ(call("PUT", "/a", R"({"value":")" + std::string(150, 'z') + "\"}").status, 200);
}

TEST(Limits, ConnectionsPerAddressAreCappedAndOtherAddressesServed) {
    HttpServerOptions options;
    options.perAddressConnections = 3;
    testing::TestServer server(options);
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(testing::OpenIdleConnection(server.Port(), "127.0.0.2"));
        ASSERT_GE(idle.back(), 0);
    }
    const auto get = [&](const char* source) {
        return testing::HttpCall(server.Port(), "GET", "/v1/none", "", "", source);
    };
    const testing::HttpReply refused = get("127.0.0.2");
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.head.find("\r\nRetry-After: 1\r\n"), std::string::npos) << refused.head;
    EXPECT_EQ(refused.body, R"({"error":"Too many connections from your address"})");
    EXPECT_EQ(get("127.0.0.3").status, 404);
    close(idle.back());  // a slot comes free once the server has seen it close
    idle.pop_back();
    int again = 0;
    for (int tries = 0; tries < 50 && again != 404; ++tries) {
        usleep(20000);
        again = get("127.0.0.2").status;
    }
    EXPECT_EQ(again, 404);
    for (const int fd : idle) {
        close(fd);
    }
}

// Clients as a proxy forwards them, so a test can be any address: IPv6 ones among them.
class ForwardedClients {
public:
    explicit ForwardedClients(BackendConfig config, HttpServerOptions options = {})
        : server_(std::move(config), [&] {
              options.trustedProxies = {"127.0.0.1"};
              return options;
          }()) {}

    testing::HttpReply Call(const std::string& from, const std::string& method,
                            const std::string& target, const std::string& body) {
        return testing::HttpCall(server_.Port(), method, target, "", body, "127.0.0.1",
                                 "X-Forwarded-For: " + from + "\r\n");
    }
    testing::TestServer& Server() { return server_; }

private:
    testing::TestServer server_;
};

// Before, three wrong passwords from anywhere closed the account to its owner for up to 15
// minutes per further failure: anyone who knew the e-mail address could keep it shut.
TEST(Limits, GuessingFromElsewhereNeverLocksTheOwnerOut) {
    testing::ManualClock clock;
    ForwardedClients clients(testing::TestConfig(clock));
    const std::string right = R"({"email":"ann@example.com","password":"correct horse"})";
    const std::string wrong = R"({"email":"ann@example.com","password":"wrong horse"})";
    ASSERT_EQ(clients.Call("198.51.100.1", "POST", "/v1/accounts", right).status, 201);
    const std::string owner = "198.51.100.1";
    // The guesser moves through the addresses of its /64: to the throttle they are one.
    int next = 0;
    const auto guess = [&](const std::string& body) {
        return clients.Call("2001:db8:6:6::" + std::to_string(++next), "POST",
                            "/v1/accounts/signin", body);
    };
    for (std::int64_t i = 0; i < kFreeFailures; ++i) {
        EXPECT_EQ(guess(wrong).status, 401) << i;
    }
    const testing::HttpReply held = guess(right);  // held back before the password is checked
    EXPECT_EQ(held.status, 429) << held.body;
    EXPECT_NE(held.head.find("\r\nRetry-After: 1\r\n"), std::string::npos) << held.head;
    const testing::HttpReply signedIn = clients.Call(owner, "POST", "/v1/accounts/signin", right);
    EXPECT_EQ(signedIn.status, 200) << signedIn.body;
    // Guessing stays slow: each further failure doubles the guesser's wait.
    clock.Advance(1000);
    EXPECT_EQ(guess(wrong).status, 401);
    EXPECT_EQ(guess(wrong).status, 429);
    clock.Advance(1999);
    EXPECT_EQ(guess(wrong).status, 429);
    clock.Advance(1);
    EXPECT_EQ(guess(wrong).status, 401);
    // The owner's own mistakes count for the owner's address alone.
    EXPECT_EQ(clients.Call(owner, "POST", "/v1/accounts/signin", wrong).status, 401);
    EXPECT_EQ(clients.Call(owner, "POST", "/v1/accounts/signin", right).status, 200);
}

// One password worker, held up by a sign-up that waits for the store's lock, while one address
// sends ten sign-ins and another sends one. Before, all ten queued and were served first come
// first served, the other address's after them.
TEST(Limits, ASignInFloodFromOneAddressIsBoundedAndHoldsBackNoOther) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.hashLimits = InteractiveHashLimits();  // a hash long enough to tell the order by
    HttpServerOptions options;
    options.passwordWorkerThreads = 1;
    options.passwordsWaitingPerAddress = 4;
    options.answerDeadlineMs = 20000;
    ForwardedClients clients(config, options);
    const std::string ann = R"({"email":"ann@example.com","password":"correct horse"})";
    ASSERT_EQ(clients.Call("198.51.100.2", "POST", "/v1/accounts", ann).status, 201);

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((clients.Server().Folder() / "test.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string flooder = "203.0.113.66";
    std::jthread blocked([&] {
        (void)clients.Call(flooder, "POST", "/v1/accounts",
                           R"({"email":"new@example.com","password":"correct horse"})");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // hashed, now at the lock

    using Clock = std::chrono::steady_clock;
    struct Done {
        int status = 0;
        std::string body;
        Clock::time_point at;
    };
    std::vector<Done> flood(10);
    std::vector<std::jthread> senders;
    for (std::size_t i = 0; i < flood.size(); ++i) {
        senders.emplace_back([&, i] {
            const auto reply = clients.Call(
                flooder, "POST", "/v1/accounts/signin",
                R"({"email":"x)" + std::to_string(i) + R"(@example.com","password":"guess"})");
            flood[i] = {reply.status, reply.body, Clock::now()};
        });
    }
    // The refused ones are answered at once, while the worker is still held.
    for (int i = 0; i < 200; ++i) {
        if (std::count_if(flood.begin(), flood.end(),
                          [](const Done& done) { return done.status == 429; }) >= 6) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The owner's request is sent whole before the lock goes, then read on a thread.
    const int fd = testing::OpenIdleConnection(clients.Server().Port(), "127.0.0.1");
    ASSERT_GE(fd, 0);
    const std::string request =
        "POST /v1/accounts/signin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "X-Forwarded-For: 198.51.100.2\r\nContent-Length: " +
        std::to_string(ann.size()) + "\r\n\r\n" + ann;
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    Done owner;
    std::jthread honest([&] {
        std::string reply;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        owner = {reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0, reply, Clock::now()};
        close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read and queued by now
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    senders.clear();
    honest.join();

    EXPECT_EQ(owner.status, 200) << owner.body;
    int refused = 0;
    int servedAfterOwner = 0;
    for (const Done& done : flood) {
        if (done.status == 429) {
            ++refused;
            EXPECT_NE(done.body.find("Too many sign-ins at once"), std::string::npos) << done.body;
        } else {
            EXPECT_EQ(done.status, 401) << done.body;
            servedAfterOwner += done.at > owner.at ? 1 : 0;
        }
    }
    EXPECT_EQ(refused, 6);           // four may wait per address
    EXPECT_EQ(servedAfterOwner, 4);  // one waiting goes before four waiting
}

// An IPv6 client has a /64 of its own: each of its 2^64 addresses used to count apart.
TEST(Limits, AnIPv6ClientCountsAsItsSlash64) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.newIdentities = PerPeriod(2, 3600 * 1000);
    ForwardedClients clients(config);
    const auto device = [&](const std::string& from, int id) {
        return clients
            .Call(from, "POST", "/v1/devices/session",
                  R"({"deviceId":"d)" + std::to_string(id) + R"(","secret":")" + kSecret + "\"}")
            .status;
    };
    EXPECT_EQ(device("2001:db8:1:2::1", 1), 201);
    EXPECT_EQ(device("2001:db8:1:2:ffff::2", 2), 201);
    EXPECT_EQ(device("2001:db8:1:2:abcd:1:2:3", 3), 429);
    EXPECT_EQ(device("2001:db8:1:3::1", 4), 201);  // the next /64 is another client
}

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        text += buffer;
    }
    return text;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Every address within its own limits, together past the server's: before, 20 addresses made
// 1,200 devices with 288 MB of records in 20 s and nothing said so.
TEST(Limits, TheServerCapsNewIdentitiesAndGrowthPerHourAndSaysSo) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.newIdentities = PerPeriod(2, 3600 * 1000);
    config.serverNewIdentities = PerPeriod(5, 3600 * 1000);
    config.serverStoredBytes = {200 * 1000, 3600 * 1000};
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    config.errorLog = ErrorLog(log);
    testing::TestServer server(false, config);
    Backend& backend = server.Backend();
    const auto device = [&](int i) {
        return backend.Handle(Device("d" + std::to_string(i), "10.1.0." + std::to_string(i)));
    };
    std::vector<std::string> tokens;
    for (int i = 1; i <= 5; ++i) {
        const Response made = device(i);
        ASSERT_EQ(made.status, 201) << made.body;
        tokens.push_back(nlohmann::json::parse(made.body)["token"]);
    }
    for (int i = 6; i <= 8; ++i) {
        const Response refused = device(i);
        EXPECT_EQ(refused.status, 503) << refused.body;
        ASSERT_EQ(refused.headers.size(), 1u);
        EXPECT_GT(std::stoi(refused.headers[0].value), 600);  // room comes back within the hour
    }
    EXPECT_EQ(backend.Handle(Device("d1", "10.1.0.9")).status, 200);  // signing in is no new one

    // Records of 60 KB each: past the 200 KB, no record grows; replacing and shrinking go on.
    const auto put = [&](int i, const std::string& path, std::size_t bytes) {
        const std::string id = "d" + std::to_string(i + 1);
        return backend.Handle(Make("PUT", "/v1/db/users/" + id + path,
                                   R"({"value":")" + std::string(bytes, 'x') + "\"}", "10.1.0.1",
                                   tokens[static_cast<std::size_t>(i)]));
    };
    int stored = 0;
    for (int i = 0; i < 5 && put(i, "/big", 60 * 1000).status == 200; ++i) {
        ++stored;
    }
    // Growth is charged to the store in pieces, so a piece more may pass than the cap says.
    EXPECT_GE(stored, 4);
    EXPECT_LE(stored, 5);
    const Response grow = put(0, "/more", 10);
    EXPECT_EQ(grow.status, 503) << grow.body;
    EXPECT_EQ(put(0, "/big", 60 * 1000).status, 200);  // the same size again
    EXPECT_EQ(put(0, "/big", 10).status, 200);

    const std::string lines = ReadAll(log);
    EXPECT_EQ(Count(lines,
                    "warning: the server's cap of 5 new accounts, devices and players an "
                    "hour is reached"),
              1u)
        << lines;
    EXPECT_EQ(Count(lines,
                    "warning: the server's cap of 200000 bytes of record growth an hour "
                    "is reached"),
              1u)
        << lines;
    clock.Advance(3600 * 1000);
    EXPECT_EQ(device(9).status, 201);
    EXPECT_EQ(put(1, "/more", 10).status, 200);
    std::fclose(log);
}

// Three addresses hold every slot with idle sockets and open a new one whenever the server
// closes one of theirs. Before, every other client got 503 for as long as they kept it up.
TEST(Limits, AtTheConnectionLimitTheLongestIdleMakeRoom) {
    HttpServerOptions options;
    options.maxConnections = 24;
    options.perAddressConnections = 8;
    testing::TestServer server(options);
    const char* attackers[] = {"127.0.0.21", "127.0.0.22", "127.0.0.23"};
    std::vector<std::pair<int, const char*>> held;
    for (const char* from : attackers) {
        for (int i = 0; i < 8; ++i) {
            held.emplace_back(testing::OpenIdleConnection(server.Port(), from), from);
            ASSERT_GE(held.back().first, 0);
        }
    }
    std::atomic<bool> attacking = true;
    std::atomic<int> shed = 0;
    std::jthread renew([&] {
        while (attacking) {
            for (auto& [fd, from] : held) {
                char byte = 0;
                if (recv(fd, &byte, 1, MSG_DONTWAIT) == 0) {  // closed by the server
                    close(fd);
                    fd = testing::OpenIdleConnection(server.Port(), from);
                    ++shed;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<int> statuses;
    for (int i = 0; i < 20; ++i) {
        statuses.push_back(
            testing::HttpCall(server.Port(), "GET", "/v1/none", "", "", "127.0.0.30").status);
    }
    attacking = false;
    renew.join();
    for (const auto& [fd, from] : held) {
        char byte = 0;
        shed += recv(fd, &byte, 1, MSG_DONTWAIT) == 0 ? 1 : 0;  // shed since the last look
    }
    EXPECT_EQ(statuses, std::vector<int>(20, 404));
    EXPECT_GT(shed.load(), 0);  // idle ones made room (before, nothing was ever shed)
    for (const auto& [fd, from] : held) {
        close(fd);
    }
}

// A refused flood wrote one access line per refusal, 19,000 a second from one address: now
// the first few of each second are written and the rest summed, per address, none lost count.
TEST(Limits, RefusedFloodsAreSampledInTheAccessLogAndSummed) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.addressRate = PerPeriod(1, 3600 * 1000);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    HttpServerOptions options;
    options.accessLog = log;
    struct Flood {
        const char* from;
        int requests;
        int refused = 0;
    };
    Flood floods[] = {{"127.0.0.40", 300}, {"127.0.0.41", 10}};
    const auto start = std::chrono::steady_clock::now();
    std::int64_t windows = 0;  // how many one-second windows the floods can have spanned
    {
        testing::TestServer server(config, options);
        for (Flood& flood : floods) {
            for (int i = 0; i < flood.requests; ++i) {
                flood.refused +=
                    testing::HttpCall(server.Port(), "GET", "/v1/none", "", "", flood.from)
                                .status == 429
                        ? 1
                        : 0;
            }
        }
        windows = 1 + std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    }  // stopping writes the sums still open
    const std::string lines = ReadAll(log);
    std::fclose(log);
    for (const Flood& flood : floods) {
        ASSERT_EQ(flood.refused, flood.requests - 1) << flood.from;
        const std::string address = std::string(" ") + flood.from + " ";
        const std::size_t written = Count(lines, address + "GET /v1/none 429 ");
        std::int64_t summed = 0;
        for (std::size_t at = lines.find(address + "… "); at != std::string::npos;
             at = lines.find(address + "… ", at + 1)) {
            std::string number = lines.substr(at + address.size() + 4);
            number = number.substr(0, number.find(' '));
            std::erase(number, ',');
            summed += std::stoll(number);
        }
        EXPECT_EQ(static_cast<std::int64_t>(written) + summed, flood.refused) << lines;
        EXPECT_LE(static_cast<std::int64_t>(written), 5 * windows) << lines;  // 5 a second
        EXPECT_GT(summed, 0) << lines;
    }
}

// X-Forwarded-For names the client only when the peer is a trusted proxy, and then only its
// last entry that is not a proxy of ours; the access log shows that address and no secrets.
TEST(Limits, ForwardedAddressesCountOnlyFromTrustedProxies) {
    testing::ManualClock clock;
    BackendConfig config = testing::TestConfig(clock);
    config.addressRate = PerPeriod(2, 1000);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    HttpServerOptions trusting;
    trusting.trustedProxies = {"127.0.0.1", "10.9.9.9"};
    trusting.accessLog = log;
    testing::TestServer proxied(config, trusting);
    testing::TestServer direct(config, HttpServerOptions{});
    const auto status = [](testing::TestServer& server, const char* forwarded) {
        return testing::HttpCall(server.Port(), "GET", "/v1/none?limit=5&token=sEcReT", "t0ken", "",
                                 "127.0.0.1", std::string("X-Forwarded-For: ") + forwarded + "\r\n")
            .status;
    };
    // Through the proxy: each forwarded client has its own two requests a second; a spoofed
    // entry left of the real one changes nothing, a trusted hop right of it is skipped.
    EXPECT_EQ(status(proxied, "1.1.1.1"), 404);
    EXPECT_EQ(status(proxied, "6.6.6.6, 1.1.1.1"), 404);
    EXPECT_EQ(status(proxied, "7.7.7.7, 1.1.1.1, 10.9.9.9"), 429);
    EXPECT_EQ(status(proxied, "2.2.2.2"), 404);
    // Straight from a client, the header is ignored: every request is 127.0.0.1's.
    EXPECT_EQ(status(direct, "1.1.1.1"), 404);
    EXPECT_EQ(status(direct, "2.2.2.2"), 404);
    EXPECT_EQ(status(direct, "3.3.3.3"), 429);

    std::rewind(log);
    std::string lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, log) != nullptr) {
        lines += buffer;
    }
    std::fclose(log);
    EXPECT_NE(lines.find(" 1.1.1.1 GET /v1/none?limit&token 404 "), std::string::npos) << lines;
    EXPECT_NE(lines.find(" 2.2.2.2 GET /v1/none?limit&token 404 "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("sEcReT"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("t0ken"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("limit=5"), std::string::npos) << lines;
}

}  // namespace
}  // namespace grubtide::server
