/*
 * Turns a random token into a stored session, and a request's Authorization header back into that
 * session. A keyed digest of the token joins the two halves: issuing stores it and authentication
 * computes it again for the lookup, so both need the same secret key. The checks run from the
 * header's form through lookup, expiry and kind to the principal's rate limit, and the first
 * failure ends them.
 */
#include "Sessions.h"

#include <algorithm>

namespace grubtide::server {

namespace {

// Bounds the text hashed for one request; an issued token has 43 characters (256 bits at 6 per
// character, rounded up).
constexpr std::size_t kMaxTokenBytes = 128;

}  // namespace

IssuedToken IssueSession(ApiContext& context, std::string_view principalId, PrincipalKind kind) {
    IssuedToken issued;
    issued.token = RandomToken();
    issued.expiresInSeconds = context.config.sessionLifetimeMs / 1000;
    SessionRow row;
    row.tokenDigest = context.secrets.Digest(issued.token);
    row.principalId = std::string(principalId);
    row.kind = kind;
    row.expiresAtMs = context.Now() + context.config.sessionLifetimeMs;
    context.store.CreateSession(row);
    return issued;
}

Outcome<Session> Authenticate(ApiContext& context, const Request& request,
                              std::initializer_list<PrincipalKind> allowed) {
    const std::optional<std::string_view> header = request.FindHeader("Authorization");
    if (!header) {
        return ErrorResponse(401, "Sign-in required");
    }
    static constexpr std::string_view kScheme = "Bearer ";
    if (header->size() <= kScheme.size() ||
        !EqualsIgnoreCase(header->substr(0, kScheme.size()), kScheme) ||
        header->size() - kScheme.size() > kMaxTokenBytes) {
        return ErrorResponse(401, "Invalid session token");
    }
    const std::string_view token = header->substr(kScheme.size());
    const std::string digest = context.secrets.Digest(token);
    const std::optional<SessionRow> row = context.store.FindSession(digest);
    // The lookup is by keyed digest; the compare below keeps the final check constant-time too.
    if (!row || !ConstantTimeEquals(row->tokenDigest, digest)) {
        return ErrorResponse(401, "Invalid session token");
    }
    // A session that ends exactly now counts as expired, and its row is removed here.
    if (row->expiresAtMs <= context.Now()) {
        context.store.DeleteSession(digest);
        return ErrorResponse(401, "Session expired; sign in again");
    }
    if (std::find(allowed.begin(), allowed.end(), row->kind) == allowed.end()) {
        return ErrorResponse(403, "Permission denied");
    }
    // Keyed by principal, so all sessions of one principal share the limit.
    if (auto refusal = OverLimit(context, "id:" + row->principalId, context.config.identityRate,
                                 "Too many requests; try again", "identity-rate")) {
        return *refusal;
    }
    return Session{row->principalId, row->kind, digest};
}

}  // namespace grubtide::server
