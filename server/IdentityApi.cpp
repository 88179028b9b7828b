/*
 * Turns a posted id and secret into a session token, for devices and for players. Both handlers
 * take the same path: parse the body, check the credentials, look the id up, create it or compare
 * its secret, then issue the token. A step that can fail yields an Outcome holding either its
 * value or a finished Response, and the handler returns that Response at once. These functions
 * keep no state between requests; identities are read and written through context.store.
 */
#include "IdentityApi.h"

#include "JsonBody.h"
#include "PathKey.h"
#include "Sessions.h"
#include "Validation.h"

namespace grubtide::server::IdentityApi {

namespace {

struct Credentials {
    std::string id;
    std::string secret;
};

// The name of the id field differs by caller, the secret is read from "secret" for both, and
// `what` only words the error message.
Outcome<Credentials> ReadCredentials(const Json& body, std::string_view idField,
                                     std::string_view what) {
    Outcome<std::string> id = TextField(body, idField);
    Outcome<std::string> secret = TextField(body, "secret");
    // get_if gives null while a field holds its string, so past this loop both std::get calls
    // below must succeed. With both fields bad, the id's error is the one returned.
    for (auto* field : {&id, &secret}) {
        if (auto* error = std::get_if<Response>(field)) {
            return *error;
        }
    }
    Credentials credentials{std::get<std::string>(id), std::get<std::string>(secret)};
    // The checks return an empty string for a good value and the reason otherwise.
    if (std::string problem = CheckKey(credentials.id); !problem.empty()) {
        return ErrorResponse(400, "Invalid " + std::string(what) + " id: " + problem);
    }
    if (std::string problem = CheckSecret(credentials.secret); !problem.empty()) {
        return ErrorResponse(400, problem);
    }
    return credentials;
}

// Whether `secret` matches `stored`; an old unsalted digest that matches is replaced with a
// salted one through `upgrade`.
template <typename Upgrade>
bool SecretMatches(ApiContext& context, std::string_view stored, std::string_view secret,
                   Upgrade&& upgrade) {
    switch (context.secrets.MatchSecret(stored, secret)) {
        case SecretHasher::Match::kNo:
            return false;
        // The plain secret is at hand only during a sign-in, so this is the moment a new digest
        // can be made from it. The sign-in succeeds as with a current digest.
        case SecretHasher::Match::kYesButOld:
            upgrade(context.secrets.SaltedDigest(secret));
            return true;
        case SecretHasher::Match::kYes:
            return true;
    }
    // Reached only by a value outside the cases above; it counts as no match.
    return false;
}

// Shared last step of both handlers. The answer is 201 for an identity registered by this request
// and 200 for a known one, with `extra` merged in at the top level.
Response Issued(ApiContext& context, std::string_view id, PrincipalKind kind, bool created,
                Json extra) {
    const IssuedToken issued = IssueSession(context, id, kind);
    Json body = Json::object();
    body["token"] = issued.token;
    body["expiresInSeconds"] = issued.expiresInSeconds;
    body["created"] = created;
    // Runs after the fixed keys are set, so an extra key called "token" or "created" would
    // overwrite them.
    for (auto& [key, value] : extra.items()) {
        body[key] = std::move(value);
    }
    return JsonResponse(created ? 201 : 200, body);
}

}  // namespace

Response DeviceSession(ApiContext& context, const Request& request) {
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    Outcome<Credentials> credentials = ReadCredentials(std::get<Json>(body), "deviceId", "device");
    if (auto* error = std::get_if<Response>(&credentials)) {
        return *error;
    }
    const Credentials& given = std::get<Credentials>(credentials);
    const std::string digest = context.secrets.SaltedDigest(given.secret);
    bool created = false;
    std::optional<DeviceRow> device = context.store.FindDevice(given.id);
    if (!device) {
        // Asked only when the id is unknown, so a returning device is not held up by the limit on
        // new identities.
        if (auto refusal = OverNewIdentityLimit(context, request)) {
            return *refusal;
        }
        // The lookup and the insert are separate calls, so the insert can lose to a parallel
        // request. The loser reads the row again and then has to match its secret like any
        // returning device.
        if (context.store.CreateDevice({given.id, digest}, context.Now()) ==
            CreateOutcome::kCreated) {
            created = true;
        } else {
            // Either another request registered it a moment ago, or an account owns the id.
            device = context.store.FindDevice(given.id);
            if (!device) {
                return ErrorResponse(409, "This device id is taken");
            }
        }
    }
    // `!created` must be tested first: after a fresh insert `device` is still empty and must not
    // be dereferenced.
    if (!created &&
        !SecretMatches(context, device->secretDigest, given.secret, [&](const std::string& salted) {
            context.store.UpdateDeviceSecret(given.id, salted);
        })) {
        return ErrorResponse(401, "Wrong device secret");
    }
    Json extra = Json::object();
    extra["deviceId"] = given.id;
    return Issued(context, given.id, PrincipalKind::kDevice, created, std::move(extra));
}

Response PlayerSession(ApiContext& context, const Request& request) {
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    const Json& fields = std::get<Json>(body);
    Outcome<Credentials> credentials = ReadCredentials(fields, "playerId", "player");
    if (auto* error = std::get_if<Response>(&credentials)) {
        return *error;
    }
    // The field must be present as a text, even if empty; leaving it out gives a 400.
    Outcome<std::string> displayName = TextField(fields, "displayName");
    if (auto* error = std::get_if<Response>(&displayName)) {
        return *error;
    }
    const Credentials& given = std::get<Credentials>(credentials);
    // An empty name is allowed: leaderboards then show a generated one.
    std::string problem;
    const std::optional<std::string> normalized =
        NormalizeDisplayName(std::get<std::string>(displayName), true, &problem);
    if (!normalized) {
        return ErrorResponse(400, problem);
    }
    const std::string& name = *normalized;
    const std::string digest = context.secrets.SaltedDigest(given.secret);
    bool created = false;
    std::optional<PlayerRow> player = context.store.FindPlayer(given.id);
    if (!player) {
        if (auto refusal = OverNewIdentityLimit(context, request)) {
            return *refusal;
        }
        // The name is stored with the new row, so the rename further down concerns existing
        // players only.
        if (context.store.CreatePlayer({given.id, digest, name}, context.Now()) ==
            CreateOutcome::kCreated) {
            created = true;
        } else {
            player = context.store.FindPlayer(given.id);
            if (!player) {
                return ErrorResponse(409, "This player id is taken");
            }
        }
    }
    // The secret is compared before the name is touched, so a request with a wrong secret cannot
    // rename the player.
    if (!created) {
        if (!SecretMatches(context, player->secretDigest, given.secret,
                           [&](const std::string& salted) {
                               context.store.UpdatePlayerSecret(given.id, salted);
                           })) {
            return ErrorResponse(401, "Wrong player secret");
        }
        // Compares the normalised form, which is also what is stored, so signing in with an
        // unchanged name costs no write.
        if (player->displayName != name) {
            context.store.UpdatePlayerName(given.id, name);
        }
    }
    Json extra = Json::object();
    extra["player"] = Json::object();
    extra["player"]["playerId"] = given.id;
    extra["player"]["displayName"] = name;
    return Issued(context, given.id, PrincipalKind::kPlayer, created, std::move(extra));
}

}  // namespace grubtide::server::IdentityApi
