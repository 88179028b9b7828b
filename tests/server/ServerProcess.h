// A grubtide-server process of a test or benchmark, and plain loopback HTTP calls to it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace grubtide::testing {

struct HttpReply {
    int status = 0;    // 0: no answer (refused, reset, or the server died)
    std::string head;  // status line and headers, each line ending in CRLF
    std::string body;
};

// One request on a fresh loopback connection to `port` (from 127.0.0.1, or `source`, another
// address of 127.0.0.0/8, so that one machine can play several clients). `extraHeaders` are
// whole lines, each ending in CRLF.
[[nodiscard]] HttpReply HttpCall(std::uint16_t port, const std::string& method,
                                 const std::string& target, const std::string& token,
                                 const std::string& body, const char* source = nullptr,
                                 const std::string& extraHeaders = {});

// A connection to `port` from `source` that sends nothing; the caller closes the descriptor.
[[nodiscard]] int OpenIdleConnection(std::uint16_t port, const char* source);

class ServerProcess {
public:
    // Starts `binary` with --port 0 --db `database` and `arguments`, the secret key in the
    // environment, and waits for its "listening" line. Throws std::runtime_error when it does
    // not start.
    ServerProcess(const std::string& binary, const std::string& database,
                  const std::vector<std::string>& arguments);
    // SIGKILL, if still running.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] std::uint16_t Port() const { return port_; }
    // The metrics port, when `arguments` turned it on with --metrics-port; else 0.
    [[nodiscard]] std::uint16_t MetricsPort() const { return metricsPort_; }
    void Kill();
    // Sends `signal` (SIGHUP: reopen the logs) and returns.
    void Signal(int signal) const;
    // SIGTERM, as an operator stops it, and waits for it to end; its exit status.
    int Stop();

    // Every limit off: for loads that all come from loopback.
    static const std::vector<std::string> kNoLimits;

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t metricsPort_ = 0;
};

}  // namespace grubtide::testing
