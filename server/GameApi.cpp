/*
 * Answers the game's requests for access codes, score submissions and leaderboard listings. Each
 * handler first authenticates the session, then checks its input, and returns the first error
 * Response it meets, so the store is changed or listed only for a request that passed. Scores are
 * kept under player ids: a player session uses its own, while an account goes through ScoreOwner
 * to the player linked to it.
 */
#include "GameApi.h"

#include <algorithm>
#include <charconv>

#include "JsonBody.h"
#include "PathKey.h"
#include "PlayerNames.h"
#include "Secrets.h"
#include "Sessions.h"

namespace grubtide::server::GameApi {

namespace {

constexpr std::size_t kDefaultListing = 10;

// Decodes the path part before comparing, so an escaped spelling of a configured id is found too;
// a part that cannot be decoded gets the same 404 as an unknown board.
Outcome<std::string> KnownBoard(const ApiContext& context, std::string_view rawBoardId) {
    std::optional<std::string> id = PercentDecode(rawBoardId);
    const auto& known = context.config.leaderboardIds;
    if (!id || std::find(known.begin(), known.end(), *id) == known.end()) {
        return ErrorResponse(404, "Unknown leaderboard");
    }
    return *id;
}

}  // namespace

// Returns the first match, still percent-encoded, as a view into `query`. For "limit",
// "limit=5&limit=9" gives "5", a bare "limit" gives an empty value, and a query without it gives
// nullopt.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

namespace {

constexpr std::size_t kAccountPlayerIdLength = 28;
constexpr int kIdAttempts = 4;

// The game-service player under whom an account's scores are kept: the one linked to the
// account, made on the account's first score for an account that has none (an e-mail
// account). Nobody can sign in as such a player: its secret is thrown away.
Outcome<std::string> AccountPlayer(ApiContext& context, std::string_view uid) {
    // Reads the account afresh on each try, so when another request has linked a player meanwhile,
    // the next round returns that one and both requests score under the same id.
    for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
        const std::optional<AccountRow> account = context.store.FindAccountById(uid);
        if (!account) {
            return ErrorResponse(401, "Invalid session token");
        }
        if (!account->gamePlayerId.empty()) {
            return account->gamePlayerId;
        }
        const PlayerRow player{RandomId(kAccountPlayerIdLength),
                               context.secrets.SaltedDigest(RandomToken()), account->displayName};
        if (context.store.CreatePlayer(player, context.Now()) == CreateOutcome::kCreated &&
            context.store.LinkAccountPlayer(uid, player.playerId)) {
            return player.playerId;
        }
        // A rare id clash, or a second request linked a player first: look again.
    }
    return Unavailable("Could not record the score; try again");
}

}  // namespace

// Can write to the store: an account without a linked player gets one here, so call it only once
// the rest of the request has been accepted.
Outcome<std::string> ScoreOwner(ApiContext& context, const Session& session) {
    if (session.kind == PrincipalKind::kAccount) {
        return AccountPlayer(context, session.principalId);
    }
    return session.principalId;
}

Response IssueAccessCode(ApiContext& context, const Request& request) {
    Outcome<Session> session = Authenticate(context, request, {PrincipalKind::kPlayer});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    // At least one second, so the reply never says 0: a setting of 0 gives 1000 ms, the default
    // 300,000 ms stays and is reported as 300 s, and an hour is cut to 600,000 ms.
    const std::int64_t lifetimeMs = std::clamp<std::int64_t>(context.config.accessCodeLifetimeMs,
                                                             1000, kMaxAccessCodeLifetimeMs);
    const std::string code = RandomToken();
    // The store is handed only the digest; the code itself leaves in this reply alone and cannot
    // be read back later.
    context.store.CreateAccessCode(context.secrets.Digest(code),
                                   std::get<Session>(session).principalId,
                                   context.Now() + lifetimeMs);
    Json body = Json::object();
    body["code"] = code;
    body["expiresInSeconds"] = lifetimeMs / 1000;
    return JsonResponse(201, body);
}

Response SubmitScore(ApiContext& context, const Request& request, std::string_view rawBoardId) {
    Outcome<Session> session =
        Authenticate(context, request, {PrincipalKind::kPlayer, PrincipalKind::kAccount});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    Outcome<std::string> board = KnownBoard(context, rawBoardId);
    if (auto* error = std::get_if<Response>(&board)) {
        return *error;
    }
    Outcome<Json> body = ParseObjectBody(request);
    if (auto* error = std::get_if<Response>(&body)) {
        return *error;
    }
    Outcome<std::int64_t> score = IntegerField(std::get<Json>(body), "score");
    if (auto* error = std::get_if<Response>(&score)) {
        return *error;
    }
    // Checked before ScoreOwner, so a refused score does not create a player for the account.
    if (std::get<std::int64_t>(score) < 0) {
        return ErrorResponse(400, "Field \"score\" must not be negative");
    }
    Outcome<std::string> owner = ScoreOwner(context, std::get<Session>(session));
    if (auto* error = std::get_if<Response>(&owner)) {
        return *error;
    }
    const ScoreSubmission result =
        context.store.SubmitScore(std::get<std::string>(board), std::get<std::string>(owner),
                                  std::get<std::int64_t>(score), context.Now());
    Json reply = Json::object();
    reply["best"] = result.best;
    reply["improved"] = result.improved;
    return JsonResponse(200, reply);
}

Response TopScores(ApiContext& context, const Request& request, std::string_view rawBoardId,
                   std::string_view query) {
    Outcome<Session> session =
        Authenticate(context, request, {PrincipalKind::kPlayer, PrincipalKind::kAccount});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    Outcome<std::string> board = KnownBoard(context, rawBoardId);
    if (auto* error = std::get_if<Response>(&board)) {
        return *error;
    }
    std::size_t limit = kDefaultListing;
    if (const std::optional<std::string_view> text = QueryValue(query, "limit")) {
        // The whole text must be a number: "10x" stops short of the end, while "", "-1" and a
        // value too large for size_t set an error. All of them get 400, as do 0 and anything above
        // the configured maximum.
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
        if (error != std::errc() || end != text->data() + text->size() || limit == 0 ||
            limit > context.config.maxLeaderboardEntries) {
            return ErrorResponse(400, "Query \"limit\" must be a whole number from 1 to " +
                                          std::to_string(context.config.maxLeaderboardEntries));
        }
    }
    const std::string& boardId = std::get<std::string>(board);
    const std::vector<ScoreEntry> entries = context.store.TopScores(boardId, limit);
    // An account's own row is its player's; an account that has posted nothing has none.
    const Session& caller = std::get<Session>(session);
    std::string self = caller.principalId;
    // Only looks the player up, unlike ScoreOwner, so reading a board never creates one.
    if (caller.kind == PrincipalKind::kAccount) {
        const std::optional<AccountRow> account = context.store.FindAccountById(self);
        self = account ? account->gamePlayerId : std::string();
    }
    Json list = Json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Json entry = Json::object();
        // The rank is the place in the store's list, counted from 1, so two entries with equal
        // scores still get different ranks.
        entry["rank"] = static_cast<std::int64_t>(i + 1);
        entry["displayName"] = ShownPlayerName(entries[i].displayName, entries[i].playerId);
        entry["score"] = entries[i].score;
        // Without a linked player `self` is empty, and the first test then keeps every row from
        // being marked as the caller's.
        entry["isSelf"] = !self.empty() && entries[i].playerId == self;
        list.push_back(std::move(entry));
    }
    Json reply = Json::object();
    reply["leaderboardId"] = boardId;
    reply["entries"] = std::move(list);
    return JsonResponse(200, reply);
}

}  // namespace grubtide::server::GameApi
