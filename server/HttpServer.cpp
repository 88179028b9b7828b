// The event loop: accepting, reading and parsing requests, handing them to the worker pools,
// writing answers, and the timeouts. Everything here runs on the loop's thread except the
// backend calls, whose answers come back through a queue and an eventfd.
#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "ClientAddress.h"
#include "FairQueue.h"
#include "base/Hex.h"
#include "base/Text.h"
#include "base/WorkerQueue.h"

namespace grubtide::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
constexpr std::size_t kReadChunk = std::size_t{16} * 1024;
constexpr std::size_t kMaxChunkLineBytes = 1024;  // a chunk-size line or one trailer line
constexpr std::size_t kMaxTrailerBytes = std::size_t{8} * 1024;
constexpr auto kSweepInterval = std::chrono::milliseconds(250);
// After an answer that closes the connection, what the client still sends is read and dropped
// for a while before the close: closing with unread bytes makes the kernel send a reset, which
// can destroy the answer before the client reads it (a 413 for a body still on its way).
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kMaxLingerBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxLingering = 64;  // beyond this many at once, close at once
constexpr std::string_view kHealthPath = "/healthz";
// Refusals written to the access log per client address and window; the rest are summed.
constexpr auto kSampleWindow = std::chrono::seconds(1);
constexpr std::int64_t kRefusalsWrittenPerWindow = 5;

const char* ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 417:
            return "Expectation Failed";
        case 422:
            return "Unprocessable Content";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

bool IsTokenChar(char c) {
    static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSpecials.find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Whether a comma-separated header value lists `token` (compared without regard to case).
bool ListsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        if (EqualsIgnoreCase(base::TrimBlanks(value.substr(0, comma)), token)) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
    }
    return false;
}

// A Content-Length that is one plain decimal number; saturates past 64 bits (so it is refused
// as too large, not wrapped around). nullopt for anything else: signs, lists, spaces, letters.
std::optional<std::uint64_t> ParseLength(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        length = length > (UINT64_MAX - digit) / 10 ? UINT64_MAX : length * 10 + digit;
    }
    return length;
}

// A chunk-size line ("1a" or "1a;name=value"); saturates past 64 bits.
std::optional<std::uint64_t> ParseChunkSize(std::string_view line) {
    const std::string_view digits = base::TrimBlanks(line.substr(0, line.find(';')));
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    for (const char c : digits) {
        const int digit = base::HexValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        size = size > (UINT64_MAX >> 4) ? UINT64_MAX : (size << 4) | static_cast<unsigned>(digit);
    }
    return size;
}

// Where the head in `in` ends (just past its blank line), searching from `from`; npos while it
// has not all arrived. Lines may end in CRLF or a bare LF (RFC 9112, 2.2).
std::size_t HeadEnd(const std::string& in, std::size_t from) {
    for (std::size_t lf = in.find('\n', from); lf != std::string::npos;
         lf = in.find('\n', lf + 1)) {
        if (lf + 1 < in.size() && in[lf + 1] == '\n') {
            return lf + 2;
        }
        if (lf + 2 < in.size() && in[lf + 1] == '\r' && in[lf + 2] == '\n') {
            return lf + 3;
        }
    }
    return std::string::npos;
}

// The line at the start of `text` without its end (LF, or CRLF), and `text` moved past it.
std::string_view TakeLine(std::string_view& text) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// The address text of a peer; IPv4 peers of an IPv6 socket show as plain IPv4.
std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        }
    }
    return text;
}

bool IsAddressLiteral(std::string_view text) {
    const std::string copy(text);
    in6_addr scratch{};
    return inet_pton(AF_INET, copy.c_str(), &scratch) == 1 ||
           inet_pton(AF_INET6, copy.c_str(), &scratch) == 1;
}

// The path with every query value left out ("/x?limit=5&a=b" -> "/x?limit&a"), so nothing a
// client put in a query reaches the log.
std::string PathForLog(std::string_view target) {
    const std::size_t question = target.find('?');
    std::string path(target.substr(0, question));
    if (question == std::string_view::npos) {
        return path;
    }
    std::string_view query = target.substr(question + 1);
    char separator = '?';
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        path += separator;
        path += pair.substr(0, pair.find('='));
        separator = '&';
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return path;
}

// Printable ASCII only, so a hostile method or path cannot forge log lines.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += (c > ' ' && c < 0x7f) ? c : '?';
    }
    return out;
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

// One client connection and the request it is on.
struct Connection {
    enum class State { kHead, kBody, kBackend, kWriting, kLingering };
    enum class Chunk { kSize, kData, kDataEnd, kTrailer };

    int fd = -1;
    std::uint64_t id = 0;
    // While waiting for a request (kHead): its place among the waiting, oldest first.
    std::list<Connection*>::iterator waitingAt;
    bool listed = false;
    std::string peer;
    std::string peerGroup;  // the peer as limits count it (ClientAddress.h)
    bool trustedPeer = false;
    bool watched = false;  // registered with epoll
    State state = State::kHead;
    std::string in;
    std::size_t headScanned = 0;  // bytes of `in` already searched for the end of the head
    std::string out;
    std::size_t outSent = 0;
    SteadyClock::time_point since;         // opened, or its last answer written
    SteadyClock::time_point lastActivity;  // last byte in or out
    SteadyClock::time_point requestStart;
    // While the backend works: which request it is on, and when the loop answers for it.
    std::uint64_t dispatched = 0;
    SteadyClock::time_point answerBy;
    bool closeAfterWrite = false;
    bool headRequest = false;  // HEAD: the answer goes without its body
    bool linger = false;       // after a close-after answer, drain before closing (see kLingerTime)
    std::size_t lingered = 0;

    // The request being read, and the most body its route takes.
    Request request;
    std::size_t bodyLimit = 0;
    bool chunked = false;
    std::uint64_t remaining = 0;  // Content-Length bytes still to come
    Chunk chunk = Chunk::kSize;
    std::uint64_t chunkLeft = 0;
    std::size_t trailerBytes = 0;
    std::string logMethod;
    std::string logPath;
    std::string logAddress;
};

class HttpServer::Loop {
public:
    Loop(Backend& backend, HttpServerOptions options);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    void Stop();
    [[nodiscard]] std::uint16_t Port() const { return port_; }

private:
    void Run();
    void Wake();
    void AcceptAll();
    void OnEvent(Connection& connection, std::uint32_t events);
    void ReadFrom(Connection& connection);
    void Advance(Connection& connection);
    bool ReadHead(Connection& connection);
    bool ReadBody(Connection& connection);
    bool StartRequest(Connection& connection, std::string_view head);
    void Dispatch(Connection& connection);
    // Hands the answer of connection `id`'s request `dispatched` to the loop; any thread.
    void Complete(std::uint64_t id, std::uint64_t dispatched, Response response);
    void TakeCompletions();
    void Answer(Connection& connection, const Response& response, bool close);
    void Refuse(Connection& connection, int status, std::string_view message,
                std::vector<Header> headers = {}, bool linger = true);
    void WriteOut(Connection& connection);
    void Drain(Connection& connection);
    void SetState(Connection& connection, Connection::State state);
    void Watch(Connection& connection, std::uint32_t events);
    void Unwatch(Connection& connection);
    void Close(Connection& connection);
    void Sweep();
    [[nodiscard]] std::string ClientAddress(const Connection& connection) const;
    void LogAccess(const Connection& connection, int status, std::size_t bytes);
    // Writes the sums of refusals not written, of the windows that are over (or all).
    void EndSamples(bool all);

    Backend& backend_;
    HttpServerOptions options_;
    std::unordered_set<std::string> trusted_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    bool listening_ = false;
    bool acceptPaused_ = false;  // out of file descriptors; retried at the next sweep
    std::size_t lingering_ = 0;

    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    // Connections waiting for a request, the one that has waited longest first: at the limit
    // it makes room for a new one.
    std::list<Connection*> waiting_;
    // Refusals logged per client address in the current window (LogAccess).
    struct Sample {
        SteadyClock::time_point start;
        std::int64_t written = 0;
        std::int64_t skipped = 0;
    };
    std::unordered_map<std::string, Sample> refusals_;
    std::unordered_map<std::string, unsigned> perAddress_;
    std::uint64_t nextId_ = 2;

    std::uint64_t nextDispatch_ = 1;
    struct Completion {
        std::uint64_t id;
        std::uint64_t dispatched;
        Response response;
    };
    std::mutex completedMutex_;
    std::vector<Completion> completed_;

    std::atomic<bool> stopping_ = false;
    std::mutex stopMutex_;
    bool stopped_ = false;

    std::unique_ptr<base::WorkerQueue> workers_;
    std::unique_ptr<FairQueue> passwordWorkers_;
    std::thread thread_;
};

HttpServer::Loop::Loop(Backend& backend, HttpServerOptions options)
    : backend_(backend), options_(std::move(options)) {
    for (const std::string& proxy : options_.trustedProxies) {
        if (!IsAddressLiteral(proxy)) {
            throw std::runtime_error("Invalid trusted proxy \"" + proxy +
                                     "\": give an IPv4 or IPv6 address");
        }
        trusted_.insert(proxy);
    }
    sockaddr_storage address{};
    socklen_t length = 0;
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (inet_pton(AF_INET, options_.bindAddress.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(options_.port);
        length = sizeof v4;
    } else if (inet_pton(AF_INET6, options_.bindAddress.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(options_.port);
        length = sizeof v6;
    } else {
        throw std::runtime_error("Invalid bind address \"" + options_.bindAddress +
                                 "\": give an IPv4 or IPv6 address such as 127.0.0.1");
    }
    listener_ = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(listener_, 1024) != 0) {
        if (listener_ >= 0) {
            close(listener_);
        }
        throw std::runtime_error("Cannot listen on " + options_.bindAddress + " port " +
                                 std::to_string(options_.port) +
                                 " (in use, or not allowed for this user)");
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                             : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = kListenerId;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeId;
    if (epoll_ < 0 || wake_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen) != 0 ||
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake) != 0) {
        close(listener_);
        throw std::runtime_error("Cannot start the server's event loop");
    }
    listening_ = true;
    workers_ = std::make_unique<base::WorkerQueue>(options_.workerThreads);
    const unsigned hashers = std::max(1u, options_.passwordWorkerThreads);
    // Without a bound per address, the connections bound what waits.
    passwordWorkers_ = std::make_unique<FairQueue>(
        hashers, options_.passwordsWaitingPerAddress > 0 ? options_.passwordsWaitingPerAddress
                                                         : options_.maxConnections);
    thread_ = std::thread([this] { Run(); });
}

HttpServer::Loop::~Loop() {
    Stop();
    close(epoll_);
    close(wake_);
}

void HttpServer::Loop::Stop() {
    const std::lock_guard lock(stopMutex_);
    if (stopped_) {
        return;
    }
    stopped_ = true;
    stopping_ = true;
    Wake();
    thread_.join();
    // Every request handed to a pool has been answered, so the workers are idle.
    workers_.reset();
    passwordWorkers_.reset();
}

void HttpServer::Loop::Wake() {
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void HttpServer::Loop::Run() {
    auto nextSweep = SteadyClock::now() + kSweepInterval;
    epoll_event events[128];
    while (true) {
        if (stopping_) {
            if (listening_) {
                epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
                close(listener_);
                listening_ = false;
            }
            // Connections without an answer on its way are closed; the rest close once their
            // answer is written.
            std::vector<Connection*> idle;
            for (auto& [id, connection] : connections_) {
                connection->closeAfterWrite = true;
                if (connection->state == Connection::State::kHead ||
                    connection->state == Connection::State::kBody ||
                    connection->state == Connection::State::kLingering) {
                    idle.push_back(connection.get());
                }
            }
            for (Connection* connection : idle) {
                Close(*connection);
            }
            if (connections_.empty()) {
                EndSamples(true);
                return;
            }
        }
        const auto timeout =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - SteadyClock::now());
        const int count =
            epoll_wait(epoll_, events, 128, static_cast<int>(std::max<long>(timeout.count(), 0)));
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kListenerId) {
                AcceptAll();
            } else if (id == kWakeId) {
                std::uint64_t ignored = 0;
                (void)!read(wake_, &ignored, sizeof ignored);
                TakeCompletions();
            } else if (const auto found = connections_.find(id); found != connections_.end()) {
                OnEvent(*found->second, events[i].events);
            }
        }
        if (SteadyClock::now() >= nextSweep) {
            Sweep();
            nextSweep = SteadyClock::now() + kSweepInterval;
        }
    }
}

void HttpServer::Loop::AcceptAll() {
    while (listening_) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop listening until the next sweep rather than spin.
                epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
                acceptPaused_ = true;
            }
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->id = nextId_++;
        connection->peer = AddressText(address);
        connection->peerGroup = AddressGroup(connection->peer);
        connection->trustedPeer = trusted_.contains(connection->peer);
        connection->since = connection->lastActivity = SteadyClock::now();
        connection->logAddress = connection->peer;
        Connection& added = *connection;
        connections_.emplace(added.id, std::move(connection));
        added.state = Connection::State::kWriting;  // not yet waiting: see SetState below
        const unsigned fromPeer = ++perAddress_[added.peerGroup];
        if (options_.metrics != nullptr) {
            options_.metrics->ConnectionOpened();
        }
        if (options_.perAddressConnections != 0 && !added.trustedPeer &&
            fromPeer > options_.perAddressConnections) {
            Refuse(added, 429, "Too many connections from your address", {{"Retry-After", "1"}},
                   false);
            continue;
        }
        // At the limit the connection that has waited longest for a request makes room: idle
        // sockets held open (or dripping a request) cannot shut everyone else out, and a
        // client that came to send a request right away is the last to be shed.
        if (connections_.size() > options_.maxConnections && !waiting_.empty()) {
            Close(*waiting_.front());
            if (options_.metrics != nullptr) {
                options_.metrics->Refused("idle-shed");
            }
        }
        if (connections_.size() > options_.maxConnections) {
            Refuse(added, 503, "The server is at its connection limit; try again later",
                   {{"Retry-After", "1"}}, false);
            continue;
        }
        SetState(added, Connection::State::kHead);
        Watch(added, EPOLLIN | EPOLLRDHUP);
    }
}

void HttpServer::Loop::OnEvent(Connection& connection, std::uint32_t events) {
    if ((events & (EPOLLERR | EPOLLHUP)) != 0 && connection.state != Connection::State::kWriting) {
        Close(connection);
        return;
    }
    if (connection.state == Connection::State::kWriting) {
        WriteOut(connection);
        return;
    }
    if (connection.state == Connection::State::kLingering) {
        Drain(connection);
        return;
    }
    if ((events & (EPOLLIN | EPOLLRDHUP)) != 0) {
        ReadFrom(connection);
    }
}

void HttpServer::Loop::Drain(Connection& connection) {
    char buffer[kReadChunk];
    while (true) {
        const ssize_t n = recv(connection.fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n <= 0 && errno != EINTR) {
            Close(connection);  // the client is done (or gone)
            return;
        }
        connection.lingered += n > 0 ? static_cast<std::size_t>(n) : 0;
        if (connection.lingered > kMaxLingerBytes) {
            Close(connection);
            return;
        }
    }
}

void HttpServer::Loop::ReadFrom(Connection& connection) {
    char buffer[kReadChunk];
    while (connection.state == Connection::State::kHead ||
           connection.state == Connection::State::kBody) {
        const ssize_t n = recv(connection.fd, buffer, sizeof buffer, 0);
        if (n == 0) {
            // The client is gone (or has said all it will): an unfinished request is dropped.
            Close(connection);
            return;
        }
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Close(connection);
            }
            return;
        }
        connection.lastActivity = SteadyClock::now();
        connection.in.append(buffer, static_cast<std::size_t>(n));
        const std::uint64_t id = connection.id;
        Advance(connection);
        if (!connections_.contains(id)) {
            return;  // refused and closed
        }
    }
}

// Parses what has arrived as far as it goes: the head, then the body, then hands the request
// over. Pipelined requests wait in `in` until the one before them is answered.
void HttpServer::Loop::Advance(Connection& connection) {
    while (true) {
        if (connection.state == Connection::State::kHead) {
            if (!ReadHead(connection)) {
                return;
            }
        } else if (connection.state == Connection::State::kBody) {
            if (!ReadBody(connection)) {
                return;
            }
        } else {
            return;
        }
    }
}

bool HttpServer::Loop::ReadHead(Connection& connection) {
    // Blank lines before a request are allowed (RFC 9112, 2.2).
    std::string& in = connection.in;
    while (in.starts_with("\r\n") || in.starts_with("\n")) {
        in.erase(0, in[0] == '\r' ? 2 : 1);
    }
    const std::size_t from = connection.headScanned > 2 ? connection.headScanned - 2 : 0;
    const std::size_t end = HeadEnd(in, from);
    const std::size_t headLength = end == std::string::npos ? in.size() : end;
    if (headLength > options_.headBytes) {
        const std::size_t lineEnd = in.find('\n');
        if (lineEnd == std::string::npos || lineEnd + 1 > options_.headBytes) {
            Refuse(
                connection, 414,
                "The request line is longer than " + std::to_string(options_.headBytes) + " bytes");
        } else {
            Refuse(connection, 431,
                   "The request headers are larger than " + std::to_string(options_.headBytes) +
                       " bytes");
        }
        return false;
    }
    if (end == std::string::npos) {
        connection.headScanned = in.size();
        return false;
    }
    const std::string head = in.substr(0, end);
    in.erase(0, end);
    connection.headScanned = 0;
    return StartRequest(connection, head);
}

// Reads the request line and headers and checks what must be refused before any body is read.
// False when the request was refused (the connection is then gone or going).
bool HttpServer::Loop::StartRequest(Connection& connection, std::string_view head) {
    connection.requestStart = SteadyClock::now();
    connection.request = Request();
    Request& request = connection.request;
    connection.headRequest = false;
    const std::string_view line = TakeLine(head);

    const std::size_t firstSpace = line.find(' ');
    const std::size_t secondSpace =
        firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos ||
        line.find(' ', secondSpace + 1) != std::string_view::npos) {
        Refuse(connection, 400, "Malformed request line");
        return false;
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = line.substr(secondSpace + 1);
    connection.logMethod = Printable(method);
    connection.logPath = Printable(PathForLog(target));
    if (!IsToken(method) || target.empty() || target.front() != '/' ||
        version.find('\r') != std::string_view::npos ||
        std::any_of(target.begin(), target.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; })) {
        Refuse(connection, 400, "Malformed request line");
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        Refuse(connection, 505, "Unsupported HTTP version; send 1.1 or 1.0");
        return false;
    }
    request.method = std::string(method);
    request.target = std::string(target);

    std::size_t contentLengths = 0;
    std::size_t transferEncodings = 0;
    std::size_t hosts = 0;
    while (true) {
        const std::string_view field = TakeLine(head);
        if (field.empty()) {
            break;  // the blank line that ends the head
        }
        if (request.headers.size() == HttpServer::kMaxHeaders) {
            Refuse(
                connection, 431,
                "Too many header fields (at most " + std::to_string(HttpServer::kMaxHeaders) + ")");
            return false;
        }
        const std::size_t colon = field.find(':');
        // No space before the colon, no folded lines, no stray CR or LF: each of these lets two
        // parsers disagree about where a header or a request ends.
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon)) ||
            field.find_first_of("\r\n", colon) != std::string_view::npos ||
            field.find('\0') != std::string_view::npos) {
            Refuse(connection, 400, "Malformed header line");
            return false;
        }
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = base::TrimBlanks(field.substr(colon + 1));
        // Values are visible characters, spaces and tabs (RFC 9110, 5.5): a control byte is
        // either an attack on whoever reads the value next or a broken client.
        if (std::any_of(value.begin(), value.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && byte != '\t') || byte == 0x7f;
            })) {
            Refuse(connection, 400, "A header value holds a control character");
            return false;
        }
        contentLengths += EqualsIgnoreCase(name, "Content-Length") ? 1 : 0;
        transferEncodings += EqualsIgnoreCase(name, "Transfer-Encoding") ? 1 : 0;
        hosts += EqualsIgnoreCase(name, "Host") ? 1 : 0;
        request.headers.push_back({std::string(name), std::string(value)});
    }

    if (method != "GET" && method != "HEAD" && method != "POST" && method != "PUT" &&
        method != "PATCH") {
        Refuse(connection, 405, "Method not allowed", {{"Allow", "GET, HEAD, POST, PUT, PATCH"}});
        return false;
    }
    // HEAD is answered as GET would be, without the body (see Answer).
    if (method == "HEAD") {
        request.method = "GET";
        connection.headRequest = true;
    }
    const bool http10 = version == "HTTP/1.0";
    if (!http10 && hosts == 0) {
        Refuse(connection, 400, "The Host header is missing");
        return false;
    }
    if (hosts > 1) {
        Refuse(connection, 400, "More than one Host header");
        return false;
    }
    const std::optional<std::string_view> connectionHeader = request.FindHeader("Connection");
    connection.closeAfterWrite =
        connection.closeAfterWrite ||
        (connectionHeader ? ListsToken(*connectionHeader, "close") : false) ||
        (http10 && !(connectionHeader && ListsToken(*connectionHeader, "keep-alive")));
    if (const auto encoding = request.FindHeader("Content-Encoding");
        encoding && !EqualsIgnoreCase(*encoding, "identity")) {
        Refuse(connection, 415, "Content-Encoding is not supported; send the body uncompressed");
        return false;
    }
    // A PUT with Content-Range asks for a partial write; taking its body as the whole value
    // would store something the client never sent whole.
    if (request.FindHeader("Content-Range")) {
        Refuse(connection, 400, "Content-Range is not supported; send the whole value");
        return false;
    }
    if (contentLengths > 1) {
        Refuse(connection, 400, "More than one Content-Length header");
        return false;
    }
    if (transferEncodings > 1) {
        Refuse(connection, 400, "More than one Transfer-Encoding header");
        return false;
    }
    const std::optional<std::string_view> transfer = request.FindHeader("Transfer-Encoding");
    // HTTP/1.0 has no chunked framing: a proxy of that version would read the body otherwise.
    if (transfer && http10) {
        Refuse(connection, 400, "Transfer-Encoding needs HTTP version 1.1");
        return false;
    }
    if (transfer && contentLengths > 0) {
        Refuse(connection, 400, "Content-Length and Transfer-Encoding must not both be sent");
        return false;
    }
    if (transfer && !EqualsIgnoreCase(*transfer, "chunked")) {
        Refuse(connection, 400, "Transfer-Encoding must be chunked");
        return false;
    }
    connection.bodyLimit = backend_.MaxBodyBytes(request.method, request.target);
    std::uint64_t length = 0;
    if (contentLengths > 0) {
        const std::optional<std::uint64_t> parsed =
            ParseLength(*request.FindHeader("Content-Length"));
        if (!parsed) {
            Refuse(connection, 400, "Invalid Content-Length");
            return false;
        }
        length = *parsed;
        if (length > connection.bodyLimit) {
            Refuse(
                connection, 413,
                "Request body is larger than " + std::to_string(connection.bodyLimit) + " bytes");
            return false;
        }
    }
    const bool hasBody = transfer.has_value() || length > 0;
    if (const auto expect = request.FindHeader("Expect")) {
        if (!EqualsIgnoreCase(*expect, "100-continue")) {
            Refuse(connection, 417, "Only \"Expect: 100-continue\" is understood");
            return false;
        }
        if (hasBody && !http10) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            if (send(connection.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(kContinue.size())) {
                Close(connection);
                return false;
            }
        }
    }
    connection.logAddress = ClientAddress(connection);
    request.clientAddress = AddressGroup(connection.logAddress);
    connection.chunked = transfer.has_value();
    connection.chunk = Connection::Chunk::kSize;
    connection.chunkLeft = 0;
    connection.trailerBytes = 0;
    connection.remaining = length;
    request.body.reserve(static_cast<std::size_t>(length));
    if (!hasBody) {
        Dispatch(connection);
        return false;
    }
    SetState(connection, Connection::State::kBody);
    return true;
}

// Consumes body bytes from `in`. True when the request was handed over and more input may be
// parsed later; false when more bytes are needed, or the request was refused.
bool HttpServer::Loop::ReadBody(Connection& connection) {
    std::string& in = connection.in;
    std::string& body = connection.request.body;
    if (!connection.chunked) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(connection.remaining, in.size()));
        body.append(in, 0, take);
        in.erase(0, take);
        connection.remaining -= take;
        if (connection.remaining > 0) {
            return false;
        }
        Dispatch(connection);
        return false;
    }
    while (true) {
        switch (connection.chunk) {
            case Connection::Chunk::kSize: {
                const std::size_t end = in.find('\n');
                if (end == std::string::npos) {
                    if (in.size() > kMaxChunkLineBytes) {
                        Refuse(connection, 400, "Malformed chunk size");
                    }
                    return false;
                }
                std::string_view rest = in;
                const std::optional<std::uint64_t> size = ParseChunkSize(TakeLine(rest));
                in.erase(0, end + 1);
                if (!size) {
                    Refuse(connection, 400, "Malformed chunk size");
                    return false;
                }
                if (*size > connection.bodyLimit - body.size()) {
                    Refuse(connection, 413,
                           "Request body is larger than " + std::to_string(connection.bodyLimit) +
                               " bytes");
                    return false;
                }
                connection.chunkLeft = *size;
                connection.chunk =
                    *size == 0 ? Connection::Chunk::kTrailer : Connection::Chunk::kData;
                break;
            }
            case Connection::Chunk::kData: {
                const std::size_t take = static_cast<std::size_t>(
                    std::min<std::uint64_t>(connection.chunkLeft, in.size()));
                body.append(in, 0, take);
                in.erase(0, take);
                connection.chunkLeft -= take;
                if (connection.chunkLeft > 0) {
                    return false;
                }
                connection.chunk = Connection::Chunk::kDataEnd;
                break;
            }
            case Connection::Chunk::kDataEnd:
                if (in.starts_with('\n')) {
                    in.erase(0, 1);
                } else if (in.size() < 2) {
                    return false;
                } else if (in.starts_with("\r\n")) {
                    in.erase(0, 2);
                } else {
                    Refuse(connection, 400, "Malformed chunk");
                    return false;
                }
                connection.chunk = Connection::Chunk::kSize;
                break;
            case Connection::Chunk::kTrailer: {
                const std::size_t end = in.find('\n');
                if (end == std::string::npos) {
                    if (in.size() > kMaxChunkLineBytes) {
                        Refuse(connection, 431, "Trailer fields are too large");
                    }
                    return false;
                }
                // Trailer fields are read past, never used.
                std::string_view rest = in;
                const bool last = TakeLine(rest).empty();
                connection.trailerBytes += end + 1;
                in.erase(0, end + 1);
                if (last) {
                    Dispatch(connection);
                    return false;
                }
                if (connection.trailerBytes > kMaxTrailerBytes) {
                    Refuse(connection, 431, "Trailer fields are too large");
                    return false;
                }
                break;
            }
        }
    }
}

std::string HttpServer::Loop::ClientAddress(const Connection& connection) const {
    if (!connection.trustedPeer) {
        return connection.peer;
    }
    // The proxy appends the address it saw; entries further left were written by whoever
    // connected to it and prove nothing. Take the rightmost entry that is not a proxy of ours.
    std::vector<std::string_view> hops;
    for (const Header& header : connection.request.headers) {
        if (!EqualsIgnoreCase(header.name, "X-Forwarded-For")) {
            continue;
        }
        std::string_view value = header.value;
        while (!value.empty()) {
            const std::size_t comma = value.find(',');
            hops.push_back(base::TrimBlanks(value.substr(0, comma)));
            if (comma == std::string_view::npos) {
                break;
            }
            value.remove_prefix(comma + 1);
        }
    }
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        if (!trusted_.contains(std::string(*hop))) {
            return IsAddressLiteral(*hop) ? std::string(*hop) : connection.peer;
        }
    }
    return connection.peer;
}

void HttpServer::Loop::Dispatch(Connection& connection) {
    SetState(connection, Connection::State::kBackend);
    Unwatch(connection);  // nothing is read while the backend works
    const std::uint64_t dispatched = nextDispatch_++;
    connection.dispatched = dispatched;
    connection.answerBy = SteadyClock::now() + std::chrono::milliseconds(options_.answerDeadlineMs);
    // Liveness is the process's own answer: it needs no worker and no store, so it holds while
    // both are stuck. It is answered from the loop's next turn, as a worker's answer would be.
    if (const std::string& target = connection.request.target;
        std::string_view(target).substr(0, target.find('?')) == kHealthPath) {
        Response response = connection.request.method == "GET"
                                ? JsonResponse(200, {{"healthy", true}})
                                : ErrorResponse(405, "Method not allowed");
        if (response.status == 405) {
            response.headers.push_back({"Allow", "GET, HEAD"});
        }
        connection.request = Request();
        Complete(connection.id, dispatched, std::move(response));
        return;
    }
    const bool hashes =
        Backend::HashesPassword(connection.request.method, connection.request.target);
    const std::string address = connection.request.clientAddress;
    const std::string account = hashes ? Backend::PasswordAccount(connection.request) : "";
    // A request still queued at its deadline has had its 503 (see Sweep) and is not run.
    auto task = [this, id = connection.id, dispatched, answerBy = connection.answerBy,
                 request = std::move(connection.request)] {
        if (SteadyClock::now() >= answerBy) {
            return;
        }
        Complete(id, dispatched,
                 options_.staticFiles != nullptr && !Backend::Answers(request.target)
                     ? options_.staticFiles->Serve(request)
                     : backend_.Handle(request));
    };
    connection.request = Request();
    if (!hashes) {
        // Post refuses only once the queue shuts down, which waits for this loop to end first.
        (void)workers_->Post(std::move(task));
        return;
    }
    // Sign-ins take turns by client address, then by account; what one client may have
    // waiting is bounded (its connections bound it too, and the deadline how long).
    if (passwordWorkers_->Post(address, account, std::move(task)) == FairQueue::Posted::kKeyFull) {
        Response refusal =
            ErrorResponse(429, "Too many sign-ins at once from your address; try again in 1 s");
        refusal.headers.push_back({"Retry-After", "1"});
        refusal.refusal = "sign-ins-waiting";
        Complete(connection.id, dispatched, std::move(refusal));
    }
}

void HttpServer::Loop::Complete(std::uint64_t id, std::uint64_t dispatched, Response response) {
    {
        const std::lock_guard lock(completedMutex_);
        completed_.push_back({id, dispatched, std::move(response)});
    }
    Wake();
}

void HttpServer::Loop::TakeCompletions() {
    std::vector<Completion> done;
    {
        const std::lock_guard lock(completedMutex_);
        done.swap(completed_);
    }
    for (const Completion& completion : done) {
        const auto found = connections_.find(completion.id);
        // An answer that comes after the deadline's 503 is dropped.
        if (found != connections_.end() && found->second->state == Connection::State::kBackend &&
            found->second->dispatched == completion.dispatched) {
            Answer(*found->second, completion.response, found->second->closeAfterWrite);
        }
    }
}

void HttpServer::Loop::Answer(Connection& connection, const Response& response, bool close) {
    std::string& out = connection.out;
    out.clear();
    // Appended piece by piece: GCC 12 reports a false -Wrestrict on "literal" + std::string.
    out.append("HTTP/1.1 ").append(std::to_string(response.status)).append(" ");
    out.append(ReasonPhrase(response.status)).append("\r\n");
    const bool typed = std::any_of(
        response.headers.begin(), response.headers.end(),
        [](const Header& header) { return EqualsIgnoreCase(header.name, "Content-Type"); });
    if (!typed) {
        out.append("Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n");
    }
    out.append("X-Content-Type-Options: nosniff\r\nContent-Length: ");
    out.append(std::to_string(response.body.size())).append("\r\n");
    if (close) {
        out.append("Connection: close\r\n");
    }
    for (const Header& header : response.headers) {
        out.append(header.name).append(": ").append(header.value).append("\r\n");
    }
    out += "\r\n";
    if (!connection.headRequest) {
        out += response.body;
    }
    connection.outSent = 0;
    connection.closeAfterWrite = close;
    SetState(connection, Connection::State::kWriting);
    LogAccess(connection, response.status, connection.headRequest ? 0 : response.body.size());
    if (options_.metrics != nullptr) {
        options_.metrics->Answered(
            RouteLabel(connection.logPath, options_.staticFiles != nullptr), response.status,
            std::chrono::duration<double>(SteadyClock::now() - connection.requestStart).count());
        if (response.refusal != nullptr) {
            options_.metrics->Refused(response.refusal);
        }
    }
    WriteOut(connection);
}

void HttpServer::Loop::Refuse(Connection& connection, int status, std::string_view message,
                              std::vector<Header> headers, bool linger) {
    if (connection.logMethod.empty()) {
        connection.requestStart = SteadyClock::now();
        connection.logMethod.assign(1, '-');  // assign: GCC 12 warns falsely on = "-"
        connection.logPath.assign(1, '-');
    }
    // Whatever the client sends next is not parsed: the rest of this request could be anything.
    // It is drained for a moment, unless the connection was refused before it sent anything
    // (a flood of refused connections must not hold slots).
    connection.linger = linger;
    Response response = ErrorResponse(status, message);
    response.headers = std::move(headers);
    response.refusal = status == 503   ? "connection-limit"
                       : status == 429 ? "connections-per-address"
                       : status == 413 ? "too-large"
                                       : "malformed";
    Answer(connection, response, true);
}

void HttpServer::Loop::WriteOut(Connection& connection) {
    while (connection.outSent < connection.out.size()) {
        const ssize_t n = send(connection.fd, connection.out.data() + connection.outSent,
                               connection.out.size() - connection.outSent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                Watch(connection, EPOLLOUT);
                return;
            }
            if (errno == EINTR) {
                continue;
            }
            Close(connection);
            return;
        }
        connection.outSent += static_cast<std::size_t>(n);
        connection.lastActivity = SteadyClock::now();
    }
    if (connection.closeAfterWrite) {
        // Half-close first: the client sees the end of the answer at once.
        shutdown(connection.fd, SHUT_WR);
        if (!connection.linger || lingering_ >= kMaxLingering) {
            Close(connection);
            return;
        }
        SetState(connection, Connection::State::kLingering);
        connection.lastActivity = SteadyClock::now();
        ++lingering_;
        Watch(connection, EPOLLIN | EPOLLRDHUP);
        Drain(connection);
        return;
    }
    connection.out.clear();
    connection.outSent = 0;
    SetState(connection, Connection::State::kHead);
    connection.since = SteadyClock::now();
    connection.logMethod.clear();
    connection.logPath.clear();
    connection.logAddress = connection.peer;
    connection.headRequest = false;
    Watch(connection, EPOLLIN | EPOLLRDHUP);
    Advance(connection);  // a pipelined request may be waiting
}

void HttpServer::Loop::SetState(Connection& connection, Connection::State state) {
    const bool waits = state == Connection::State::kHead;
    if (waits && !connection.listed) {
        connection.waitingAt = waiting_.insert(waiting_.end(), &connection);
        connection.listed = true;
    } else if (!waits && connection.listed) {
        waiting_.erase(connection.waitingAt);
        connection.listed = false;
    }
    connection.state = state;
}

void HttpServer::Loop::Watch(Connection& connection, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = connection.id;
    epoll_ctl(epoll_, connection.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, connection.fd, &event);
    connection.watched = true;
}

void HttpServer::Loop::Unwatch(Connection& connection) {
    if (connection.watched) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.fd, nullptr);
        connection.watched = false;
    }
}

void HttpServer::Loop::Close(Connection& connection) {
    if (connection.state == Connection::State::kBackend) {
        // Its answer is still coming; it is dropped when it arrives.
        connection.closeAfterWrite = true;
        return;
    }
    if (connection.state == Connection::State::kLingering) {
        --lingering_;
    }
    SetState(connection, Connection::State::kWriting);  // off the waiting list
    Unwatch(connection);
    close(connection.fd);
    if (options_.metrics != nullptr) {
        options_.metrics->ConnectionClosed();
    }
    if (const auto count = perAddress_.find(connection.peerGroup); count != perAddress_.end()) {
        if (--count->second == 0) {
            perAddress_.erase(count);
        }
    }
    connections_.erase(connection.id);  // destroys `connection`
}

void HttpServer::Loop::Sweep() {
    EndSamples(false);
    if (acceptPaused_ && listening_) {
        epoll_event listen{};
        listen.events = EPOLLIN;
        listen.data.u64 = kListenerId;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen);
        acceptPaused_ = false;
    }
    const auto now = SteadyClock::now();
    // While stopping, a client that does not take its answer is not waited for long.
    const auto idle =
        stopping_ ? std::chrono::seconds(1) : std::chrono::seconds(options_.idleTimeoutSeconds);
    const auto deadline = std::chrono::seconds(options_.requestDeadlineSeconds);
    std::vector<Connection*> expired;
    std::vector<Connection*> late;
    for (auto& [id, connection] : connections_) {
        const Connection::State state = connection->state;
        if (state == Connection::State::kBackend) {
            // The backend's time does not count against the client, but it has its own bound.
            if (now >= connection->answerBy) {
                late.push_back(connection.get());
            }
            continue;
        }
        const bool reading = state == Connection::State::kHead || state == Connection::State::kBody;
        const bool lingered =
            state == Connection::State::kLingering && now - connection->lastActivity > kLingerTime;
        if (lingered || now - connection->lastActivity > idle ||
            (reading && now - connection->since > deadline)) {
            expired.push_back(connection.get());
        }
    }
    for (Connection* connection : late) {
        // Whatever the backend waits for (a store that hangs, a queue of password hashes), the
        // client hears in time; the answer still to come is dropped.
        Response late = Unavailable("The server could not answer in time; try again");
        late.refusal = "deadline";
        Answer(*connection, late, connection->closeAfterWrite);
    }
    for (Connection* connection : expired) {
        Close(*connection);
    }
}

// time address method path status ms bytes: never a header, a query value or a body.
void HttpServer::Loop::LogAccess(const Connection& connection, int status, std::size_t bytes) {
    if (options_.accessLog == nullptr) {
        return;
    }
    // Refusals (429, 503) come in floods, thousands a second from one client: of each
    // address's, the first few of each second are written and the rest summed (EndSamples).
    if (status == 429 || status == 503) {
        const auto now = SteadyClock::now();
        auto [sample, added] = refusals_.try_emplace(connection.logAddress, Sample{now, 0, 0});
        if (!added && now - sample->second.start >= kSampleWindow) {
            EndSamples(false);
            std::tie(sample, added) =
                refusals_.try_emplace(connection.logAddress, Sample{now, 0, 0});
        }
        if (++sample->second.written > kRefusalsWrittenPerWindow) {
            ++sample->second.skipped;
            return;
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - connection.requestStart)
            .count();
    std::fprintf(options_.accessLog, "%s %s %s %s %d %.1fms %zu\n", UtcNow().c_str(),
                 connection.logAddress.c_str(), connection.logMethod.c_str(),
                 connection.logPath.c_str(), status, ms, bytes);
    std::fflush(options_.accessLog);
}

void HttpServer::Loop::EndSamples(bool all) {
    const auto now = SteadyClock::now();
    for (auto sample = refusals_.begin(); sample != refusals_.end();) {
        if (!all && now - sample->second.start < kSampleWindow) {
            ++sample;
            continue;
        }
        if (sample->second.skipped > 0 && options_.accessLog != nullptr) {
            std::fprintf(options_.accessLog, "%s %s … %s more refused in 1 s\n", UtcNow().c_str(),
                         sample->first.c_str(),
                         base::WithThousands(sample->second.skipped).c_str());
            std::fflush(options_.accessLog);
        }
        sample = refusals_.erase(sample);
    }
}

HttpServer::HttpServer(Backend& backend, HttpServerOptions options)
    : loop_(std::make_unique<Loop>(backend, std::move(options))) {}

HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::Port() const {
    return loop_->Port();
}

void HttpServer::Stop() {
    loop_->Stop();
}

}  // namespace grubtide::server
