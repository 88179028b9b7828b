/*
 * Each handler unpacks the request step by step, and every step yields an Outcome: a value to go
 * on with, or a finished Response that is returned at once. Sign-up, password sign-in and
 * game-code sign-in all end in SignedIn, which issues the session token, and the two that can
 * create an account do so through CreateWithFreshUid. SignOut and CurrentUser go the other way,
 * from the request's token to its session through Authenticate.
 */
#include "AccountApi.h"

#include "JsonBody.h"
#include "LoginThrottle.h"
#include "PlayerNames.h"
#include "Secrets.h"
#include "Sessions.h"
#include "Validation.h"

namespace grubtide::server::AccountApi {

namespace {

constexpr std::size_t kUidLength = 28;
// Bounds all retries of CreateWithFreshUid together, whatever the reason for each.
constexpr int kIdAttempts = 4;
// Sign-in does not apply the sign-up rules (old accounts keep working when they change), only
// a bound that keeps a huge text away from the hasher.
constexpr std::size_t kMaxSignInPasswordBytes = 1024;
constexpr std::size_t kMaxAccessCodeBytes = 256;

// An account without an e-mail address, such as one made from a game code, shows "email" as null,
// so the key is present either way.
Json UserJson(const AccountRow& account) {
    Json user = Json::object();
    user["uid"] = account.uid;
    user["email"] = account.email.empty() ? Json() : Json(account.email);
    user["displayName"] = account.displayName;
    return user;
}

// The caller picks the status: 201 after a sign-up, 200 after either kind of sign-in.
Response SignedIn(ApiContext& context, const AccountRow& account, int status) {
    const IssuedToken issued = IssueSession(context, account.uid, PrincipalKind::kAccount);
    Json body = Json::object();
    body["token"] = issued.token;
    body["expiresInSeconds"] = issued.expiresInSeconds;
    body["user"] = UserJson(account);
    return JsonResponse(status, body);
}

// Stores `account` under a fresh random uid; retries the rare uid clash.
Outcome<AccountRow> CreateWithFreshUid(ApiContext& context, AccountRow account) {
    for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
        account.uid = RandomId(kUidLength);
        switch (context.store.CreateAccount(account, context.Now())) {
            case CreateOutcome::kCreated:
                return account;
            case CreateOutcome::kEmailTaken:
                return ErrorResponse(409, "An account with this e-mail address already exists");
            case CreateOutcome::kPlayerLinked:
                // The player got an account between the caller's lookup and this insert. That
                // account is returned as if it had just been created, so both sign-ins end up in
                // the same one.
                if (std::optional<AccountRow> linked =
                        context.store.FindAccountByPlayer(account.gamePlayerId)) {
                    return *linked;
                }
                // The link was reported but its account is not found now, so the loop tries again
                // with a new uid.
                break;
            case CreateOutcome::kIdTaken:
                break;
        }
    }
    return Unavailable("Could not create the account; try again");
}

}  // namespace

Response SignUp(ApiContext& context, const Request& request) {
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    const Json& fields = std::get<Json>(body);
    Outcome<std::string> email = TextField(fields, "email");
    Outcome<std::string> password = TextField(fields, "password");
    Outcome<std::string> displayName = OptionalTextField(fields, "displayName");
    // Checked in this order, so a bad e-mail field is reported before a bad password field. Past
    // the loop each Outcome is known to hold a string, which the std::get calls below rely on.
    for (auto* field : {&email, &password, &displayName}) {
        if (auto* error = std::get_if<Response>(field)) {
            return *error;
        }
    }
    const std::string& emailText = std::get<std::string>(email);
    const std::string& passwordText = std::get<std::string>(password);
    const std::string& nameText = std::get<std::string>(displayName);
    // An empty string means the check passed. Both checks run when the list is built, and the
    // e-mail's problem is reported first.
    for (const std::string& problem : {CheckEmail(emailText), CheckPassword(passwordText)}) {
        if (!problem.empty()) {
            return ErrorResponse(400, problem);
        }
    }
    std::string nameProblem;
    const std::optional<std::string> name = NormalizeDisplayName(nameText, true, &nameProblem);
    if (!name) {
        return ErrorResponse(400, nameProblem);
    }
    AccountRow account;
    // The normalized form is the one looked up, here and at sign-in; the address as typed is
    // stored beside it for showing to the user.
    account.emailKey = NormalizeEmail(emailText);
    account.email = emailText;
    account.displayName = *name;
    // Checked before hashing so a taken address costs no hash; CreateAccount checks again.
    if (context.store.FindAccountByEmail(account.emailKey)) {
        return ErrorResponse(409, "An account with this e-mail address already exists");
    }
    // Comes after the input checks, so malformed requests and taken addresses do not use up the
    // allowance, and before the hash, so a refused request does not pay for one.
    if (auto refusal = OverNewIdentityLimit(context, request)) {
        return *refusal;
    }
    account.passwordHash = context.passwords.Hash(passwordText);
    // account is moved from here; the row to use from now on is the one in created, which also
    // carries the uid.
    Outcome<AccountRow> created = CreateWithFreshUid(context, std::move(account));
    if (auto* error = std::get_if<Response>(&created)) {
        return *error;
    }
    return SignedIn(context, std::get<AccountRow>(created), 201);
}

Response SignIn(ApiContext& context, const Request& request) {
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    const Json& fields = std::get<Json>(body);
    Outcome<std::string> email = TextField(fields, "email");
    Outcome<std::string> password = TextField(fields, "password");
    for (auto* field : {&email, &password}) {
        if (auto* error = std::get_if<Response>(field)) {
            return *error;
        }
    }
    const std::string& emailText = std::get<std::string>(email);
    const std::string& passwordText = std::get<std::string>(password);
    if (std::string problem = CheckEmail(emailText); !problem.empty()) {
        return ErrorResponse(400, problem);
    }
    if (passwordText.size() > kMaxSignInPasswordBytes) {
        return ErrorResponse(400, "Password is too long");
    }
    const std::string emailKey = NormalizeEmail(emailText);
    // Failures are counted under a key built from the normalized e-mail and the client's address,
    // so different spellings that normalize alike share one count.
    const std::string throttleKey = ThrottleKey(emailKey, request.clientAddress);
    const std::int64_t now = context.Now();
    const LoginFailures failures = context.store.GetLoginFailures(throttleKey);
    // Tested before any password work: an attempt made during the wait costs no hash and is not
    // recorded as a further failure.
    if (const std::int64_t waitMs = RetryAfterMs(failures, now); waitMs > 0) {
        return TooManyRequests(waitMs, "Too many failed sign-in attempts; try again",
                               "sign-in-failures");
    }
    const std::optional<AccountRow> account = context.store.FindAccountByEmail(emailKey);
    bool matches = false;
    // An account without a password hash, as game-code sign-in creates, cannot be entered by
    // password and takes the same path as an unknown address.
    if (account && !account->passwordHash.empty()) {
        matches = context.passwords.Verify(account->passwordHash, passwordText);
    } else {
        // Unknown addresses cost one hash too, so time does not tell them apart.
        context.passwords.VerifyDummy(passwordText);
    }
    // An unknown address and a wrong password get the same status and text, and both count as
    // failures. Past this point account is known to be set, since only a found account can match.
    if (!matches) {
        context.store.RecordLoginFailure(throttleKey, now);
        return ErrorResponse(401, "Wrong e-mail or password");
    }
    // Uses the count read before the check, which spares a store write in the usual case of no
    // earlier failures.
    if (failures.count > 0) {
        context.store.ClearLoginFailures(throttleKey);
    }
    // A verified sign-in is the moment when the plain password is at hand, so an outdated hash is
    // replaced here, without the user noticing.
    if (context.passwords.NeedsRehash(account->passwordHash)) {
        context.store.UpdatePasswordHash(account->uid, context.passwords.Hash(passwordText));
    }
    return SignedIn(context, *account, 200);
}

Response SignInWithGameCode(ApiContext& context, const Request& request) {
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    Outcome<std::string> code = TextField(std::get<Json>(body), "code");
    if (auto* error = std::get_if<Response>(&code)) {
        return *error;
    }
    const std::string& codeText = std::get<std::string>(code);
    // Answered like an unknown code, without a digest or a store call.
    if (codeText.empty() || codeText.size() > kMaxAccessCodeBytes) {
        return ErrorResponse(401, "Access code is invalid or already used");
    }
    // The store is asked by digest and never sees the code's text. This runs before the expiry
    // check because the expiry time comes with the row it returns.
    const std::optional<Store::ConsumedCode> consumed =
        context.store.ConsumeAccessCode(context.secrets.Digest(codeText));
    if (!consumed) {
        return ErrorResponse(401, "Access code is invalid or already used");
    }
    // The end is exclusive: a code whose expiresAtMs equals the current time has already expired.
    if (consumed->expiresAtMs <= context.Now()) {
        return ErrorResponse(401, "Access code has expired");
    }
    const std::optional<PlayerRow> player = context.store.FindPlayer(consumed->playerId);
    if (!player) {
        return ErrorResponse(401, "Access code is invalid or already used");
    }
    // A player who signed in this way before gets the same account again, under the name stored
    // then.
    if (std::optional<AccountRow> linked = context.store.FindAccountByPlayer(player->playerId)) {
        return SignedIn(context, *linked, 200);
    }
    // E-mail, its key and the password hash stay unset: the player link is the only way into this
    // account.
    AccountRow account;
    // Named as its leaderboard row is, so the game shows the same name everywhere.
    account.displayName = ShownPlayerName(player->displayName, player->playerId);
    account.gamePlayerId = player->playerId;
    Outcome<AccountRow> created = CreateWithFreshUid(context, std::move(account));
    if (auto* error = std::get_if<Response>(&created)) {
        return *error;
    }
    // 200 even though the account is new, so the client cannot tell a first game-code sign-in from
    // a later one by the status.
    return SignedIn(context, std::get<AccountRow>(created), 200);
}

Response SignOut(ApiContext& context, const Request& request) {
    // Sessions of all three kinds listed may sign out, although only accounts sign in through this
    // API.
    Outcome<Session> session =
        Authenticate(context, request,
                     {PrincipalKind::kAccount, PrincipalKind::kDevice, PrincipalKind::kPlayer});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    // Deletes by the digest of the token that made this request, so the user's sessions under
    // other tokens stay.
    context.store.DeleteSession(std::get<Session>(session).tokenDigest);
    Json body = Json::object();
    body["signedOut"] = true;
    return JsonResponse(200, body);
}

Response CurrentUser(ApiContext& context, const Request& request) {
    Outcome<Session> session = Authenticate(context, request, {PrincipalKind::kAccount});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    const std::optional<AccountRow> account =
        context.store.FindAccountById(std::get<Session>(session).principalId);
    // A session can still be valid when its account row is gone; the client is then told the same
    // as for a bad token.
    if (!account) {
        return ErrorResponse(401, "Invalid session token");
    }
    Json body = Json::object();
    body["user"] = UserJson(*account);
    return JsonResponse(200, body);
}

}  // namespace grubtide::server::AccountApi
