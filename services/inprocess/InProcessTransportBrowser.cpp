// The browser build has no in-process backend (the server's logic needs SQLite and libsodium,
// and an account kept only in one browser's storage would be no account): it always talks to
// the grubtide-server of the page's origin. Asking for the in-process one fails as a missing
// database would, and the game plays on without accounts.
#include <stdexcept>

#include "InProcessTransport.h"

// The server is not part of the browser build; the transport's members need only be complete.
namespace grubtide::server {
class SqliteStore {};
class Backend {};
}  // namespace grubtide::server

namespace grubtide::services {

InProcessTransport::InProcessTransport(InProcessOptions /*options*/) {
    throw std::runtime_error("the browser build has no in-process backend; give --backend URL");
}

InProcessTransport::~InProcessTransport() = default;

TransportResponse InProcessTransport::Send(const TransportRequest& /*request*/) {
    return {};
}

void InProcessTransport::CutOff() {}

}  // namespace grubtide::services
