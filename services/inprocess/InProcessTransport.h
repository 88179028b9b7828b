// Transport that runs the backend's request handling in this process, on a local SQLite file:
// the game's default when no backend address is given, so it works offline on a fresh machine.
// Requests take the same path through the same code as over HTTP, minus the sockets.
#pragma once

#include <filesystem>
#include <memory>

#include "server/BackendConfig.h"
#include "services/Transport.h"

namespace grubtide::server {
class Backend;
class SqliteStore;
}  // namespace grubtide::server

namespace grubtide::services {

struct InProcessOptions {
    std::filesystem::path databaseFile;  // created when missing, e.g. in the preference folder
    // Holds the local secret key (created on first use, mode 0600); default databaseFile plus
    // ".secret". Ignored when backend.secretKey is already set.
    std::filesystem::path secretFile;
    server::BackendConfig backend;
};

class InProcessTransport final : public Transport {
public:
    // Opens the store. Throws server::StoreError or std::runtime_error with a clear message when
    // the file or the secret cannot be used.
    explicit InProcessTransport(InProcessOptions options);
    ~InProcessTransport() override;
    InProcessTransport(const InProcessTransport&) = delete;
    InProcessTransport& operator=(const InProcessTransport&) = delete;

    // Thread-safe; blocks for as long as the request's handling takes.
    [[nodiscard]] TransportResponse Send(const TransportRequest& request) override;

private:
    std::unique_ptr<server::SqliteStore> store_;
    std::unique_ptr<server::Backend> backend_;
};

}  // namespace grubtide::services
