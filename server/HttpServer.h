// The backend behind HTTP/1.1: our own small server on epoll, so that every answer, refusals of
// broken requests included, is one status line and a JSON body that we wrote.
//
// One event-loop thread does all socket work, so slow or idle clients cost a connection slot
// and a little memory, never a thread. Once a request's body is in, the connection stops being
// read and the backend runs on a worker thread; requests that hash a password go to a pool of
// their own so logins cannot starve reads and writes. That pool takes turns between client
// addresses, and within an address between accounts (FairQueue.h); each address may have some
// sign-ins waiting (429 past them). Limits:
//   - connections at once (at the limit the connection that has waited longest for a request
//     is closed to make room; 503 when every one is busy), per client address (429 past it; a
//     trusted proxy is exempt, it must limit its own clients), an idle timeout per connection;
//   - a deadline for each answer (answerDeadlineMs): whatever the backend waits for, the client
//     gets 503 with Retry-After by then, and a request still queued for a worker is dropped;
//   - a deadline per request: from the connection opening, or its last answer, the whole
//     request must be in within requestDeadlineSeconds, so a client dripping a byte now and
//     then is cut off all the same; time spent by the backend on a request does not count;
//   - request line and headers within headBytes (a longer request line gets 414, longer
//     headers 431) and at most kMaxHeaders header fields (431);
//   - bodies up to the backend's limit: a larger Content-Length gets 413 before the body is
//     read, a chunked body gets 413 as soon as it passes the limit. Refused: a Content-Length
//     that is not one plain decimal number, two Content-Length or Transfer-Encoding headers,
//     both together, a Transfer-Encoding other than chunked or in an HTTP/1.0 request (400),
//     Content-Encoding other than identity (415), Content-Range (400: no partial writes), two
//     Host headers, a control byte in a header value (400). Range is ignored.
// Lines may end in CRLF or a bare LF. HEAD is answered as GET, without the body. GET /healthz
// is answered by the loop itself ({"healthy": true}), whatever the workers and the store do.
// A refusal of the HTTP layer closes the connection after its answer; answers of the backend
// keep it open (HTTP/1.1 keep-alive) unless the client asked to close.
//
// Behind a reverse proxy, set trustedProxies: for connections from those addresses the client
// address is the last X-Forwarded-For entry that is not itself a trusted proxy. From any other
// peer the header is ignored, so a client cannot choose the address it is limited by.
//
// With staticFiles set, requests the backend does not answer (Backend::Answers: the API and the
// public leaderboard) are answered from that folder instead (StaticFiles.h): the browser build
// of the game, from the same origin as its API.
//
// Binds to 127.0.0.1 unless told otherwise: serve the internet through a TLS reverse proxy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Backend.h"
#include "Metrics.h"
#include "StaticFiles.h"

namespace grubtide::server {

struct HttpServerOptions {
    std::string bindAddress = "127.0.0.1";  // IPv4 or IPv6 literal
    std::uint16_t port = 0;                 // 0: the system picks a free port (see Port())
    unsigned maxConnections = 512;
    unsigned perAddressConnections = 32;  // 0: no per-address limit
    unsigned idleTimeoutSeconds = 15;
    unsigned requestDeadlineSeconds = 20;
    // From the whole request in to its answer: past it the client gets 503 with Retry-After
    // (and the backend's answer, should it still come, is dropped; a write may still be made).
    unsigned answerDeadlineMs = 2000;
    std::size_t headBytes = 32 * 1024;   // request line plus headers
    unsigned workerThreads = 8;          // for ordinary requests
    unsigned passwordWorkerThreads = 2;  // for sign-up and sign-in (HashWorkersForMachine)
    // Sign-ins one client address may have waiting for those workers (429 past it; 0: no
    // bound but the connections'). As many as its connections: a flooding client then waits
    // for its turns instead of being turned away into a busy loop.
    unsigned passwordsWaitingPerAddress = 32;
    // Peers whose X-Forwarded-For is believed (IPv4 or IPv6 literals, as the peer shows).
    std::vector<std::string> trustedProxies;
    // One line per request (see AccessLogLine in HttpServer.cpp); null: no access log. Written
    // by the event loop only; the server does not close it.
    std::FILE* accessLog = nullptr;
    // Serves the files of a folder at "/" beside the API (grubtide-server --web DIR); null:
    // every request is the backend's. Must outlive the server.
    const StaticFiles* staticFiles = nullptr;
    // Where answers, connections and refusals are counted (Metrics.h); null: nowhere. Called
    // from the event loop only. Must outlive the server.
    Metrics* metrics = nullptr;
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
    [[nodiscard]] std::uint16_t Port() const;

    // Stops accepting, lets requests already handed to the backend finish and answer, then
    // closes every connection. Call from any thread but the server's own; idempotent.
    void Stop();

    class Loop;  // the event loop; internal

private:
    std::unique_ptr<Loop> loop_;
};

}  // namespace grubtide::server
