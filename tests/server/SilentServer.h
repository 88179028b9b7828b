// A server that takes connections on a free loopback port and never answers: what a hanging
// backend looks like to the game. Counts the connections it took.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace grubtide::testing {

class SilentServer {
public:
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("SilentServer: cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Accept(); });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        for (const int fd : accepted_) {
            ::close(fd);
        }
        ::close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] std::string BaseUrl() const {
        return "http://127.0.0.1:" + std::to_string(port_);
    }
    [[nodiscard]] int Connections() const { return connections_.load(); }
    // True once a connection came in; the bound only keeps a broken build from hanging.
    [[nodiscard]] bool WaitForConnection() const {
        for (int i = 0; i < 3000 && connections_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return connections_ > 0;
    }

private:
    void Accept() {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) {
                    accepted_.push_back(fd);  // held open, never read or answered
                    ++connections_;
                }
            }
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::vector<int> accepted_;  // the accepting thread's until it has ended
    std::thread thread_;
};

}  // namespace grubtide::testing
