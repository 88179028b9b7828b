// Transport that runs the backend's request handling in this process, on a local SQLite file:
// the game's default when no backend address is given, so it works offline on a fresh machine.
// Requests take the same path through the same code as over HTTP, minus the sockets.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "services/Transport.h"

namespace grubtide::server {
class Backend;
class SqliteStore;
}  // namespace grubtide::server

namespace grubtide::services {

// The settings of the in-process backend, in the services' own words: the server's settings
// stay behind this target (it links the server privately), so the game never sees them.
struct InProcessOptions {
    std::filesystem::path databaseFile;  // created when missing, e.g. in the preference folder
    // Holds the local secret (created on first use, mode 0600); default databaseFile plus
    // ".secret". Ignored when secretKey is given.
    std::filesystem::path secretFile;
    std::string secretKey;  // key text (16+ characters); empty: the one in secretFile
    // Tests only: argon2id at its lowest cost (still argon2id), so a sign-up takes milliseconds.
    bool cheapPasswordHashing = false;
    // Milliseconds since the Unix epoch, from any thread; empty: the system clock. Tests move it.
    std::function<std::int64_t()> clock;
};

class InProcessTransport final : public Transport {
public:
    // Opens the store. Throws std::runtime_error (the store's errors derive from it) with a clear
    // message when the file or the secret cannot be used.
    explicit InProcessTransport(InProcessOptions options);
    ~InProcessTransport() override;
    InProcessTransport(const InProcessTransport&) = delete;
    InProcessTransport& operator=(const InProcessTransport&) = delete;

    // Thread-safe; blocks for as long as the request's handling takes.
    [[nodiscard]] TransportResponse Send(const TransportRequest& request) override;
    // A request being handled runs to its end (it is local and bounded); later ones are cut off.
    void CutOff() override;

private:
    std::unique_ptr<server::SqliteStore> store_;
    std::unique_ptr<server::Backend> backend_;
    std::atomic<bool> cutOff_{false};
};

}  // namespace grubtide::services
