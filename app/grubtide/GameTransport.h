// The transport of the game's services, the program's choice: HTTP to the grubtide-server given
// by --backend, else the server's own request handling in-process on a SQLite file in the
// preference folder (the offline default). The game layer takes whatever it is handed
// (game/AppSetup.h), so only this program links the transports, the server and its database.
#pragma once

#include <string>

#include "game/AppSetup.h"
#include "services/inprocess/InProcessTransport.h"

namespace grubtide {

// `backendUrl` empty: in-process on <prefDir>/backend.db with its secret beside it; `local`
// carries the in-process backend's other settings (tests lower the hashing cost and move its
// clock; its file names are always these).
[[nodiscard]] TransportMaker GameTransport(std::string backendUrl,
                                           services::InProcessOptions local = {});

}  // namespace grubtide
