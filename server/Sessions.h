// Session tokens: 32 random bytes (base64url) handed to the client once, stored only as a keyed
// digest, expiring after the configured lifetime. Clients send them as
// "Authorization: Bearer <token>".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ApiContext.h"

namespace grubtide::server {

struct Session {
    std::string principalId;
    PrincipalKind kind = PrincipalKind::kAccount;
    std::string tokenDigest;
};

struct IssuedToken {
    std::string token;
    std::int64_t expiresInSeconds = 0;
};

// Creates and stores a new session for `principalId`.
[[nodiscard]] IssuedToken IssueSession(ApiContext& context, std::string_view principalId,
                                       PrincipalKind kind);

// The request's session when its bearer token is known, unexpired and of one of `allowed`
// kinds; otherwise the 401 or 403 to send.
[[nodiscard]] Outcome<Session> Authenticate(ApiContext& context, const Request& request,
                                            std::initializer_list<PrincipalKind> allowed);

}  // namespace grubtide::server
