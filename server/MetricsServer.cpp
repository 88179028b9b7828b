/*
 * Serves three read-only endpoints over plain HTTP from a single background thread. The
 * constructor binds the socket, learns the real port, creates the stop eventfd and starts the
 * thread last, so Run finds both descriptors ready. Run polls the listener and the eventfd
 * together and hands each accepted connection to Serve, which reads one request head, builds one
 * answer and sends it. The destructor signals the eventfd and joins the thread before it closes
 * the descriptors that thread polls.
 */
#include "MetricsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace grubtide::server {

namespace {

constexpr std::size_t kMaxHead = 8 * 1024;
// Used twice: as the socket timeout of each single recv or send, and as the deadline Serve checks
// after each recv, so a client sending one byte at a time is cut off too.
constexpr int kTimeoutMs = 2000;  // per connection, for its request and its answer

// Loops because send may take only part of the data. An error or a send timeout ends it quietly,
// since the connection is closed next anyway. MSG_NOSIGNAL turns a peer that hung up into an error
// return instead of a SIGPIPE that would end the process.
void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::string Answer(int status, const char* reason, const char* type, const std::string& body) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    out.append("Content-Type: ").append(type).append("\r\n");
    out.append("Cache-Control: no-store\r\nConnection: close\r\nContent-Length: ");
    out.append(std::to_string(body.size())).append("\r\n\r\n").append(body);
    return out;
}

}  // namespace

MetricsServer::MetricsServer(const Metrics& metrics, std::string bindAddress, std::uint16_t port,
                             std::function<void()> ready)
    : metrics_(metrics), ready_(std::move(ready)) {
    // Large and aligned enough for either family; v4 and v6 are two views of the same bytes, and
    // the family is written only once the text has parsed as that kind.
    sockaddr_storage address{};
    socklen_t length = 0;
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (inet_pton(AF_INET, bindAddress.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        length = sizeof v4;
    } else if (inet_pton(AF_INET6, bindAddress.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        length = sizeof v6;
    } else {
        throw std::runtime_error("Invalid metrics address \"" + bindAddress +
                                 "\": give an IPv4 or IPv6 address such as 127.0.0.1");
    }
    listener_ = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0) {
        // A constructor that throws never reaches the destructor, so the socket is closed here.
        if (listener_ >= 0) {
            close(listener_);
        }
        throw std::runtime_error("Cannot listen for metrics on " + bindAddress + " port " +
                                 std::to_string(port) + " (in use, or not allowed for this user)");
    }
    // With port 0 the kernel picks the port, so the bound address is read back to learn it.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                             : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    stop_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

MetricsServer::~MetricsServer() {
    // Any nonzero count makes the eventfd readable, which wakes Run's endless poll. A connection
    // being served at that moment is finished first.
    const std::uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    close(listener_);
    close(stop_);
}

void MetricsServer::Run() {
    while (true) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;  // EINTR
        }
        // Checked before accept, so a stop wins over connections still waiting.
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        timeval timeout{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        Serve(fd);
        close(fd);
    }
}

void MetricsServer::Serve(int fd) {
    std::string head;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    char buffer[1024];
    // Bare line feeds are accepted as well as CRLF. The size is tested before the append, so head
    // stays within kMaxHead.
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || head.size() + static_cast<std::size_t>(n) > kMaxHead ||
            std::chrono::steady_clock::now() > until) {
            return;  // gone, too slow or too large: no answer owed
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string line = head.substr(0, head.find_first_of("\r\n"));
    const std::size_t space = line.find(' ');
    const std::size_t second = line.find(' ', space + 1);
    const std::string method = line.substr(0, space);
    // For "GET /metrics?x=1 HTTP/1.1" the spaces are at 3 and 16, giving the 12 characters
    // "/metrics?x=1", then "/metrics" without the query. A line with no space leaves the path
    // empty.
    std::string path = space == std::string::npos ? "" : line.substr(space + 1, second - space - 1);
    path = path.substr(0, path.find('?'));
    const bool headOnly = method == "HEAD";
    std::string answer;
    if (method != "GET" && !headOnly) {
        answer = Answer(405, "Method Not Allowed", "application/json; charset=utf-8",
                        R"({"error": "Method not allowed"})");
    } else if (path == "/metrics") {
        answer = Answer(200, "OK", "text/plain; version=0.0.4; charset=utf-8", metrics_.Render());
    } else if (path == "/healthz") {
        answer = Answer(200, "OK", "application/json; charset=utf-8", R"({"healthy": true})");
    } else if (path == "/readyz") {
        bool ready = true;
        try {
            if (ready_) {
                ready_();
            }
        } catch (const std::exception&) {
            ready = false;
        }
        answer = ready ? Answer(200, "OK", "application/json; charset=utf-8", R"({"ready": true})")
                       : Answer(503, "Service Unavailable", "application/json; charset=utf-8",
                                R"({"error": "Storage is unavailable"})");
    } else {
        answer = Answer(404, "Not Found", "application/json; charset=utf-8",
                        R"({"error": "Not found: /metrics, /healthz and /readyz are here"})");
    }
    if (headOnly) {
        // A HEAD answer keeps its headers and blank line, with the Content-Length the GET body
        // would have.
        answer.resize(answer.find("\r\n\r\n") + 4);
    }
    SendAll(fd, answer);
}

}  // namespace grubtide::server
