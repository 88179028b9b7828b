// The backend behind HTTP, on libmicrohttpd.
//
// One internal event-loop thread (epoll) does all socket work, so slow or idle clients cost a
// connection slot and a little memory, never a thread. Once a request's body is in, the
// connection is suspended and the backend runs on a worker thread; requests that hash a
// password go to a pool of their own so logins cannot starve reads and writes. Limits:
//   - connections at once, and an idle timeout per connection;
//   - a deadline per request: from the connection opening, or its last answer, the whole
//     request must be in within requestDeadlineSeconds, so a client dripping a byte now and
//     then (which keeps resetting the idle timeout) is cut off all the same; time spent by
//     the backend on a request does not count;
//   - request line and headers within the per-connection memory limit (bigger gets 431/414),
//     and at most kMaxHeaders headers;
//   - bodies up to the backend's limit, refused before they are read: a larger Content-Length
//     gets 413 at once, and a chunked body is cut off by closing the connection as soon as it
//     passes the limit; Content-Encoding other than identity gets 415; conflicting
//     Content-Length headers, or Content-Length with Transfer-Encoding, get 400; so does
//     Content-Range (no partial writes). Range is ignored: answers are always whole.
// Binds to 127.0.0.1 unless told otherwise: serve the internet through a TLS reverse proxy.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Backend.h"
#include "base/WorkerQueue.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace grubtide::server {

struct HttpServerOptions {
    std::string bindAddress = "127.0.0.1";  // IPv4 or IPv6 literal
    std::uint16_t port = 0;                 // 0: the system picks a free port (see Port())
    unsigned maxConnections = 512;
    unsigned perIpConnections = 0;  // 0: no per-address limit (a proxy is one address)
    unsigned idleTimeoutSeconds = 15;
    unsigned requestDeadlineSeconds = 20;
    std::size_t connectionMemoryBytes = 32 * 1024;  // bounds request line plus headers
    unsigned workerThreads = 8;                     // for ordinary requests
    unsigned passwordWorkerThreads = 2;             // for sign-up and sign-in
};

class HttpServer {
public:
    static constexpr std::size_t kMaxHeaders = 64;

    // Starts listening at once. `backend` must outlive the server. Throws std::runtime_error
    // when the address is invalid or cannot be bound.
    HttpServer(Backend& backend, HttpServerOptions options);
    // Stops as Stop() does.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The port actually bound.
    [[nodiscard]] std::uint16_t Port() const { return port_; }

    // Stops accepting, lets requests already handed to the backend finish and answer, then
    // closes every connection. Call from any thread but the server's own; idempotent.
    void Stop();

    struct Exchange;  // one request's state; internal
    struct Link;      // one connection's deadline; internal

private:
    friend struct HttpServerCallbacks;

    [[nodiscard]] int Begin(Exchange& exchange, std::string_view method);
    [[nodiscard]] int Dispatch(Exchange& exchange);
    void WatchDeadlines();
    // Whether a connection's request has been coming in for longer than the deadline.
    [[nodiscard]] bool Overdue(const Link& link, std::chrono::steady_clock::time_point now) const;
    // Whether the request on this connection ran out of time (and marks it so).
    [[nodiscard]] bool PastDeadline(MHD_Connection* connection);

    Backend& backend_;
    HttpServerOptions options_;
    std::size_t maxBodyBytes_ = 0;
    std::uint16_t port_ = 0;
    MHD_Daemon* daemon_ = nullptr;

    std::mutex flightMutex_;
    std::condition_variable flightDone_;
    std::size_t inFlight_ = 0;
    bool stopping_ = false;

    std::unique_ptr<base::WorkerQueue> workers_;
    std::unique_ptr<base::WorkerQueue> passwordWorkers_;

    // Open connections, for the deadline watch; a Link lives from the connection's start to
    // its close notice, both under linksMutex_, and its socket stays open for that long.
    std::mutex linksMutex_;
    std::vector<Link*> links_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;
    std::thread watch_;
};

}  // namespace grubtide::server
