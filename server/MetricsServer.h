// The metrics port: a small HTTP/1.1 listener apart from the API's, bound to loopback unless
// told otherwise, for Prometheus and an operator's checks. It answers
//   GET /metrics  the process's Metrics as Prometheus text (version 0.0.4);
//   GET /healthz  {"healthy": true}: the process answers;
//   GET /readyz   {"ready": true}, or 503 while `ready` throws (the store does not answer);
// anything else 404 or 405, and closes each connection after its answer. One thread serves
// one connection at a time, each bounded by a short timeout: the few scrapers of a local port
// need no more, and nothing here competes with the API's connections.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "Metrics.h"

namespace grubtide::server {

class MetricsServer {
public:
    // Listens at once on `bindAddress` (IPv4 or IPv6 literal) and `port` (0: a free one).
    // `metrics` must outlive the server; `ready` (may be empty: always ready) is called on the
    // server's thread. Throws std::runtime_error when the address cannot be bound.
    MetricsServer(const Metrics& metrics, std::string bindAddress, std::uint16_t port,
                  std::function<void()> ready = {});
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const { return port_; }

private:
    void Run();
    void Serve(int fd);

    const Metrics& metrics_;
    std::function<void()> ready_;
    int listener_ = -1;
    int stop_ = -1;  // an eventfd that ends Run
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace grubtide::server
