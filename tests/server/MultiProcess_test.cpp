// Several grubtide-server processes on one PostgreSQL database, under load from clients that
// spread themselves over the servers (each client goes round the list and moves on to the next
// server when one does not answer; no load balancer). Killing one server with SIGKILL loses
// no acknowledged write and the others keep answering; killing PostgreSQL itself turns
// requests into 503 until it is back, and then nothing acknowledged is missing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempPostgres.h"

namespace grubtide::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Reply {
    int status = 0;  // 0: no answer (refused, reset, or the server died)
    std::string body;
};

// One request on a fresh loopback connection.
Reply Call(std::uint16_t port, const std::string& method, const std::string& target,
           const std::string& token, const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval guard{10, 0};  // against a hang, not a speed check
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    Reply reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: x\r\n" +
                              "Connection: close\r\nContent-Type: application/json\r\n";
        if (!token.empty()) {
            request += "Authorization: Bearer " + token + "\r\n";
        }
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string raw;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            raw.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t headEnd = raw.find("\r\n\r\n");
        if (raw.rfind("HTTP/1.1 ", 0) == 0 && headEnd != std::string::npos) {
            reply.status = std::stoi(raw.substr(9, 3));
            reply.body = raw.substr(headEnd + 4);
        }
    }
    close(fd);
    return reply;
}

// A grubtide-server process on `database`, with every limit off (the load is all from
// loopback). Killed with SIGKILL when destroyed, if still running.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& database) {
        int out[2] = {-1, -1};
        if (pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            setenv("GRUBTIDE_SERVER_SECRET", "one secret for every process of the test", 1);
            execl(GRUBTIDE_SERVER_BINARY, GRUBTIDE_SERVER_BINARY, "--port", "0", "--db",
                  database.c_str(), "--access-log", "off", "--address-rate", "0", "--identity-rate",
                  "0", "--new-identities-per-hour", "0", "--connections-per-address", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // "grubtide-server listening on http://127.0.0.1:PORT (...)"
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(out[0]);
        const std::size_t colon = line.rfind(':');
        if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
            throw std::runtime_error("grubtide-server did not start: " + line);
        }
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }
    ~ServerProcess() { Kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] std::uint16_t Port() const { return port_; }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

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

    // Runs the writes; `midway` is called once, after a third of them.
    void Run(const std::function<void()>& midway) {
        std::vector<std::thread> threads;
        for (int client = 0; client < kClients; ++client) {
            threads.emplace_back([this, client] { Write(client); });
        }
        while (done_.load() < kClients * kWrites / 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        midway();
        afterMidway_ = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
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
        for (std::size_t attempt = static_cast<std::size_t>(client); SteadyClock::now() < deadline;
             ++attempt) {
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
        for (int i = 0; i < kWrites; ++i) {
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
};

TEST(MultiProcess, KillingOneOfThreeServersLosesNoAcknowledgedWrite) {
    auto postgres = testing::TempPostgres::Private();
    const std::string database = postgres->FreshSchemaUri();
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (int i = 0; i < 3; ++i) {
        servers.push_back(std::make_unique<ServerProcess>(database));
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
    ServerProcess first(database);
    ServerProcess second(database);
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
