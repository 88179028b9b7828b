// E-mail accounts: sign-up, sign-in, sign-in with a game-service access code, sign-out and the
// current user. Request and response bodies are described in server/API.md.
#pragma once

#include "ApiContext.h"

namespace grubtide::server::AccountApi {

// POST /v1/accounts
[[nodiscard]] Response SignUp(ApiContext& context, const Request& request);
// POST /v1/accounts/signin
[[nodiscard]] Response SignIn(ApiContext& context, const Request& request);
// POST /v1/accounts/signin/game-code
[[nodiscard]] Response SignInWithGameCode(ApiContext& context, const Request& request);
// POST /v1/accounts/signout
[[nodiscard]] Response SignOut(ApiContext& context, const Request& request);
// GET /v1/accounts/me
[[nodiscard]] Response CurrentUser(ApiContext& context, const Request& request);

}  // namespace grubtide::server::AccountApi
