// Transport to a grubtide-server over HTTP, with libcurl. Connections are kept alive and reused
// between requests; each request is bounded by a connect timeout and a total timeout. In the
// browser build HttpTransport is the browser's own (BrowserTransport.h).
#pragma once

#ifdef __EMSCRIPTEN__
#include "BrowserTransport.h"

namespace grubtide::services {
using HttpTransport = BrowserTransport;
}  // namespace grubtide::services
#else

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Transport.h"

namespace grubtide::services {

struct HttpTransportOptions {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 10000;
    std::size_t maxResponseBytes = 4 * 1024 * 1024;  // a longer answer fails the request
};

class HttpTransport final : public Transport {
public:
    // `baseUrl` such as "http://127.0.0.1:8080" (a trailing "/" is ignored).
    explicit HttpTransport(std::string baseUrl, HttpTransportOptions options = {});
    ~HttpTransport() override;
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Thread-safe. A failure to connect, a timeout or a cut-off answer gives status 0 with
    // curl's reason in networkError.
    [[nodiscard]] TransportResponse Send(const TransportRequest& request) override;
    // A transfer in flight stops at once: its socket is shut down under it (one still
    // connecting stops at curl's next progress call, within about a second).
    void CutOff() override;

private:
    struct Handle;
    [[nodiscard]] std::unique_ptr<Handle> Take();
    void Give(std::unique_ptr<Handle> handle);

    std::string baseUrl_;
    HttpTransportOptions options_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Handle> > idle_;
    std::atomic<bool> cutOff_{false};
    // Every socket curl has open for this transport, so CutOff can shut them down.
    struct Sockets;
    std::unique_ptr<Sockets> sockets_;
};

}  // namespace grubtide::services
#endif
