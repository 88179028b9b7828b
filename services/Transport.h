// How the service clients reach the backend: one blocking request/response exchange. Two
// implementations: HttpTransport (a grubtide-server over HTTP) and InProcessTransport (the same
// request handling run in this process on a local SQLite file).
#pragma once

#include <string>

namespace grubtide::services {

struct TransportRequest {
    std::string method;       // "GET", "POST", "PUT", "PATCH"
    std::string target;       // "/v1/..." with path keys percent-encoded, optional "?query"
    std::string bearerToken;  // sent as "Authorization: Bearer <token>" when not empty
    std::string body;         // JSON text, or empty
};

struct TransportResponse {
    int status = 0;            // HTTP status; 0 when no answer came (see networkError)
    std::string body;          // JSON text from the backend
    std::string networkError;  // why no answer came, when status is 0
    bool cutOff = false;       // no answer because CutOff() was called
};

class Transport {
public:
    virtual ~Transport() = default;

    // Sends one request and waits for its answer (bounded by the transport's timeouts).
    // Thread-safe: the service workers call it from their own threads.
    [[nodiscard]] virtual TransportResponse Send(const TransportRequest& request) = 0;

    // The game is closing: requests in flight end as soon as the transport can stop them, and
    // every later one at once, each with cutOff set. For good; any thread.
    virtual void CutOff() = 0;
};

}  // namespace grubtide::services
