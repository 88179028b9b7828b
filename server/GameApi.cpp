#include "GameApi.h"

#include <algorithm>
#include <charconv>

#include "JsonBody.h"
#include "PathKey.h"
#include "Sessions.h"

namespace grubtide::server::GameApi {

namespace {

constexpr std::size_t kDefaultListing = 10;

Outcome<std::string> KnownBoard(const ApiContext& context, std::string_view rawBoardId) {
    std::optional<std::string> id = PercentDecode(rawBoardId);
    const auto& known = context.config.leaderboardIds;
    if (!id || std::find(known.begin(), known.end(), *id) == known.end()) {
        return ErrorResponse(404, "Unknown leaderboard");
    }
    return *id;
}

// The value of `name` in a query such as "limit=10&x=y"; nullopt when absent.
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

}  // namespace

Response IssueAccessCode(ApiContext& context, const Request& request) {
    Outcome<Session> session = Authenticate(context, request, {PrincipalKind::kPlayer});
    if (auto* error = std::get_if<Response>(&session)) {
        return *error;
    }
    const std::int64_t lifetimeMs = std::clamp<std::int64_t>(context.config.accessCodeLifetimeMs,
                                                             1000, kMaxAccessCodeLifetimeMs);
    const std::string code = RandomToken();
    context.store.CreateAccessCode(context.secrets.Digest(code),
                                   std::get<Session>(session).principalId,
                                   context.Now() + lifetimeMs);
    Json body = Json::object();
    body["code"] = code;
    body["expiresInSeconds"] = lifetimeMs / 1000;
    return JsonResponse(201, body);
}

Response SubmitScore(ApiContext& context, const Request& request, std::string_view rawBoardId) {
    Outcome<Session> session = Authenticate(context, request, {PrincipalKind::kPlayer});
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
    if (std::get<std::int64_t>(score) < 0) {
        return ErrorResponse(400, "Field \"score\" must not be negative");
    }
    const ScoreSubmission result = context.store.SubmitScore(
        std::get<std::string>(board), std::get<Session>(session).principalId,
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
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
        if (error != std::errc() || end != text->data() + text->size() || limit == 0 ||
            limit > context.config.maxLeaderboardEntries) {
            return ErrorResponse(400, "Query \"limit\" must be a whole number from 1 to " +
                                          std::to_string(context.config.maxLeaderboardEntries));
        }
    }
    const std::string& boardId = std::get<std::string>(board);
    const std::vector<ScoreEntry> entries = context.store.TopScores(boardId, limit);
    const std::string& self = std::get<Session>(session).principalId;
    Json list = Json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Json entry = Json::object();
        entry["rank"] = static_cast<std::int64_t>(i + 1);
        entry["displayName"] = entries[i].displayName;
        entry["score"] = entries[i].score;
        entry["isSelf"] = entries[i].playerId == self;
        list.push_back(std::move(entry));
    }
    Json reply = Json::object();
    reply["leaderboardId"] = boardId;
    reply["entries"] = std::move(list);
    return JsonResponse(200, reply);
}

}  // namespace grubtide::server::GameApi
