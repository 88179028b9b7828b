#include "HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace grubtide::server {

struct HttpServer::Exchange {
    enum class Stage { kHeaders, kBody, kProcessing, kReplied };

    MHD_Connection* connection = nullptr;
    Stage stage = Stage::kHeaders;
    Request request;
    Response response;
};

struct HttpServer::Link {
    MHD_socket fd = MHD_INVALID_SOCKET;
    std::chrono::steady_clock::time_point since;  // opened, or last request answered
    bool withBackend = false;                     // the clock is stopped
    bool cut = false;
};

namespace {

using SteadyClock = std::chrono::steady_clock;

HttpServer::Link* LinkOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<HttpServer::Link*>(info->socket_context) : nullptr;
}

MHD_Result Queue(MHD_Connection* connection, const Response& reply) {
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        return MHD_NO;
    }
    MHD_add_response_header(response, "Content-Type", "application/json; charset=utf-8");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    for (const Header& header : reply.headers) {
        MHD_add_response_header(response, header.name.c_str(), header.value.c_str());
    }
    const MHD_Result result =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

struct HeaderScan {
    std::vector<Header>* headers = nullptr;
    std::size_t count = 0;
    std::size_t contentLengths = 0;
    std::string firstContentLength;
    bool conflictingLengths = false;
};

MHD_Result CollectHeader(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
    auto& scan = *static_cast<HeaderScan*>(cls);
    ++scan.count;
    if (scan.count > HttpServer::kMaxHeaders) {
        return MHD_NO;  // stop iterating; the caller refuses the request
    }
    const std::string_view name = key != nullptr ? key : "";
    const std::string_view text = value != nullptr ? value : "";
    if (EqualsIgnoreCase(name, "Content-Length")) {
        if (scan.contentLengths++ == 0) {
            scan.firstContentLength = text;
        } else if (scan.firstContentLength != text) {
            scan.conflictingLengths = true;
        }
    }
    scan.headers->push_back({std::string(name), std::string(text)});
    return MHD_YES;
}

// The body length a Content-Length header announces; nullopt when it is not a plain number.
std::optional<std::uint64_t> ParseLength(std::string_view text) {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

}  // namespace

// The C callbacks libmicrohttpd calls, all on its event-loop thread.
struct HttpServerCallbacks {
    // Called first for every request, with the target exactly as the client sent it.
    static void* OnUri(void* /*cls*/, const char* uri, MHD_Connection* connection) {
        auto* exchange = new HttpServer::Exchange();
        exchange->connection = connection;
        exchange->request.target = uri != nullptr ? uri : "";
        return exchange;
    }

    // Paths are decoded by the backend, segment by segment, so an encoded "/" stays inside its
    // key (and is refused there) instead of splitting it.
    static std::size_t KeepEscapes(void* /*cls*/, MHD_Connection* /*connection*/, char* text) {
        return std::strlen(text);
    }

    static void OnCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode /*code*/) {
        delete static_cast<HttpServer::Exchange*>(*context);
        *context = nullptr;
        auto& server = *static_cast<HttpServer*>(cls);
        const std::lock_guard lock(server.linksMutex_);
        if (HttpServer::Link* link = LinkOf(connection)) {
            link->since = SteadyClock::now();  // the next request's time starts now
            link->withBackend = false;
        }
    }

    static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        auto& server = *static_cast<HttpServer*>(cls);
        const std::lock_guard lock(server.linksMutex_);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* link = new HttpServer::Link();
            link->fd = info != nullptr ? info->connect_fd : MHD_INVALID_SOCKET;
            link->since = SteadyClock::now();
            server.links_.push_back(link);
            *socketContext = link;
            return;
        }
        auto* link = static_cast<HttpServer::Link*>(*socketContext);
        std::erase(server.links_, link);
        delete link;
        *socketContext = nullptr;
    }

    static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* /*url*/,
                                const char* method, const char* /*version*/, const char* uploadData,
                                std::size_t* uploadSize, void** context) {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* exchange = static_cast<HttpServer::Exchange*>(*context);
        if (exchange == nullptr) {
            return MHD_NO;  // OnUri always runs first; anything else is not ours to answer
        }
        using Stage = HttpServer::Exchange::Stage;
        switch (exchange->stage) {
            case Stage::kHeaders:
                return static_cast<MHD_Result>(server.Begin(*exchange, method));
            case Stage::kBody:
                if (server.PastDeadline(connection)) {
                    return MHD_NO;  // a body dripped in too slowly: close
                }
                if (*uploadSize == 0) {
                    return static_cast<MHD_Result>(server.Dispatch(*exchange));
                }
                if (exchange->request.body.size() + *uploadSize > server.maxBodyBytes_) {
                    // A chunked body has passed the limit. libmicrohttpd cannot answer in the
                    // middle of a body, so the connection is closed and nothing more is read.
                    return MHD_NO;
                }
                exchange->request.body.append(uploadData, *uploadSize);
                *uploadSize = 0;
                return MHD_YES;
            case Stage::kProcessing:
                exchange->stage = Stage::kReplied;
                return Queue(connection, exchange->response);
            case Stage::kReplied:
                *uploadSize = 0;  // the rest of a refused body is dropped unread
                return MHD_YES;
        }
        return MHD_NO;
    }
};

HttpServer::HttpServer(Backend& backend, HttpServerOptions options)
    : backend_(backend), options_(std::move(options)), maxBodyBytes_(backend.MaxBodyBytes()) {
    sockaddr_in address4{};
    sockaddr_in6 address6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (inet_pton(AF_INET, options_.bindAddress.c_str(), &address4.sin_addr) == 1) {
        address4.sin_family = AF_INET;
        address4.sin_port = htons(options_.port);
        address = reinterpret_cast<const sockaddr*>(&address4);
    } else if (inet_pton(AF_INET6, options_.bindAddress.c_str(), &address6.sin6_addr) == 1) {
        address6.sin6_family = AF_INET6;
        address6.sin6_port = htons(options_.port);
        address = reinterpret_cast<const sockaddr*>(&address6);
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("Invalid bind address \"" + options_.bindAddress +
                                 "\": give an IPv4 or IPv6 address such as 127.0.0.1");
    }
    workers_ = std::make_unique<base::WorkerQueue>(options_.workerThreads);
    passwordWorkers_ = std::make_unique<base::WorkerQueue>(options_.passwordWorkerThreads);
    daemon_ = MHD_start_daemon(
        flags, options_.port, nullptr, nullptr, &HttpServerCallbacks::OnRequest, this,
        MHD_OPTION_SOCK_ADDR, address, MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.perIpConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.idleTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.connectionMemoryBytes,
        MHD_OPTION_URI_LOG_CALLBACK, &HttpServerCallbacks::OnUri, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &HttpServerCallbacks::KeepEscapes, this,
        MHD_OPTION_NOTIFY_COMPLETED, &HttpServerCallbacks::OnCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &HttpServerCallbacks::OnConnection, this,
        MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        throw std::runtime_error("Cannot listen on " + options_.bindAddress + " port " +
                                 std::to_string(options_.port) +
                                 " (in use, or not allowed for this user)");
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : options_.port;
    watch_ = std::thread([this] { WatchDeadlines(); });
}

void HttpServer::WatchDeadlines() {
    std::unique_lock lock(linksMutex_);
    while (!watchStop_) {
        watchWake_.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = SteadyClock::now();
        for (Link* link : links_) {
            if (!link->cut && Overdue(*link, now)) {
                // The event loop sees the end of the stream and closes the connection itself;
                // the socket stays open until its close notice, which needs this lock.
                link->cut = true;
                shutdown(link->fd, SHUT_RDWR);
            }
        }
    }
}

bool HttpServer::PastDeadline(MHD_Connection* connection) {
    const std::lock_guard lock(linksMutex_);
    Link* link = LinkOf(connection);
    if (link == nullptr) {
        return false;
    }
    link->cut = link->cut || Overdue(*link, SteadyClock::now());
    return link->cut;
}

bool HttpServer::Overdue(const Link& link, SteadyClock::time_point now) const {
    return !link.withBackend &&
           now - link.since > std::chrono::seconds(options_.requestDeadlineSeconds);
}

HttpServer::~HttpServer() {
    Stop();
}

void HttpServer::Stop() {
    if (daemon_ == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(linksMutex_);
        watchStop_ = true;
    }
    watchWake_.notify_all();
    if (watch_.joinable()) {
        watch_.join();
    }
    const MHD_socket listener = MHD_quiesce_daemon(daemon_);
    {
        std::unique_lock lock(flightMutex_);
        stopping_ = true;
        flightDone_.wait(lock, [this] { return inFlight_ == 0; });
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (listener != MHD_INVALID_SOCKET) {
        close(listener);
    }
    workers_.reset();
    passwordWorkers_.reset();
}

int HttpServer::Begin(Exchange& exchange, std::string_view method) {
    MHD_Connection* connection = exchange.connection;
    exchange.request.method = std::string(method);
    if (method != "GET" && method != "POST" && method != "PUT" && method != "PATCH") {
        exchange.stage = Exchange::Stage::kReplied;
        Response refusal = ErrorResponse(405, "Method not allowed");
        refusal.headers.push_back({"Allow", "GET, POST, PUT, PATCH"});
        return Queue(connection, refusal);
    }
    HeaderScan scan;
    scan.headers = &exchange.request.headers;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &scan);
    const auto refuse = [&](int status, std::string_view message) {
        exchange.stage = Exchange::Stage::kReplied;
        return Queue(connection, ErrorResponse(status, message));
    };
    if (scan.count > kMaxHeaders) {
        return refuse(431, "Too many header fields (at most " + std::to_string(kMaxHeaders) + ")");
    }
    const Request& request = exchange.request;
    if (const auto encoding = request.FindHeader("Content-Encoding");
        encoding && !EqualsIgnoreCase(*encoding, "identity")) {
        return refuse(415, "Content-Encoding is not supported; send the body uncompressed");
    }
    // A PUT with Content-Range asks for a partial write; taking its body as the whole value
    // would store something the client never sent whole.
    if (request.FindHeader("Content-Range")) {
        return refuse(400, "Content-Range is not supported; send the whole value");
    }
    const auto transfer = request.FindHeader("Transfer-Encoding");
    if (scan.conflictingLengths) {
        return refuse(400, "Conflicting Content-Length headers");
    }
    if (transfer && scan.contentLengths > 0) {
        return refuse(400, "Content-Length and Transfer-Encoding must not both be sent");
    }
    if (transfer && !EqualsIgnoreCase(*transfer, "chunked")) {
        return refuse(400, "Transfer-Encoding must be chunked");
    }
    if (scan.contentLengths > 0) {
        const std::optional<std::uint64_t> length = ParseLength(scan.firstContentLength);
        if (!length) {
            return refuse(400, "Invalid Content-Length");
        }
        if (*length > maxBodyBytes_) {
            return refuse(
                413, "Request body is larger than " + std::to_string(maxBodyBytes_) + " bytes");
        }
        exchange.request.body.reserve(static_cast<std::size_t>(*length));
    }
    exchange.stage = Exchange::Stage::kBody;
    return MHD_YES;
}

int HttpServer::Dispatch(Exchange& exchange) {
    {
        const std::lock_guard lock(flightMutex_);
        if (stopping_) {
            exchange.stage = Exchange::Stage::kReplied;
            return Queue(exchange.connection, ErrorResponse(503, "Server is shutting down"));
        }
        ++inFlight_;
    }
    exchange.stage = Exchange::Stage::kProcessing;
    {
        const std::lock_guard lock(linksMutex_);
        if (Link* link = LinkOf(exchange.connection)) {
            link->withBackend = true;
        }
    }
    MHD_suspend_connection(exchange.connection);
    base::WorkerQueue& pool =
        Backend::HashesPassword(exchange.request.method, exchange.request.target)
            ? *passwordWorkers_
            : *workers_;
    (void)pool.Post([this, &exchange] {
        exchange.response = backend_.Handle(exchange.request);
        // After the resume the event loop owns the exchange again; touch it no more.
        MHD_resume_connection(exchange.connection);
        const std::lock_guard lock(flightMutex_);
        if (--inFlight_ == 0) {
            flightDone_.notify_all();
        }
    });
    return MHD_YES;
}

}  // namespace grubtide::server
