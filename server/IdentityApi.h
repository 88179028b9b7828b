// Client-made identities that sign in with a secret the client keeps in its preference folder:
// devices (owning the record "users/<deviceId>") and game-service players. The first call with
// a new id registers it with the secret; later calls must bring the same secret.
#pragma once

#include "ApiContext.h"

namespace grubtide::server::IdentityApi {

// POST /v1/devices/session
[[nodiscard]] Response DeviceSession(ApiContext& context, const Request& request);
// POST /v1/games/players/session
[[nodiscard]] Response PlayerSession(ApiContext& context, const Request& request);

}  // namespace grubtide::server::IdentityApi
