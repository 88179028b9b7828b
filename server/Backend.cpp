/*
 * Handle takes every request through the same gates in order: readiness, body size, content type,
 * the address rate and a prune if one is due. Then Route picks the handler, and exceptions from
 * any of these steps become a 503 or 500. Route first tests the paths with variable parts by hand,
 * where the order of tests matters, and then a table of fixed paths. The small helpers beside them
 * judge a request from its method, target or body alone, without touching the store. Requests may
 * run at once, so the next prune time is atomic.
 */
#include "Backend.h"

#include <algorithm>
#include <cstdio>

#include "AccountApi.h"
#include "ApiContext.h"
#include "ErrorLog.h"
#include "GameApi.h"
#include "IdentityApi.h"
#include "LoginThrottle.h"
#include "RecordApi.h"
#include "RunApi.h"
#include "Validation.h"

namespace grubtide::server {

namespace {

constexpr std::int64_t kPruneIntervalMs = 10 * 60 * 1000;
// Expired sessions and codes are kept a day, so their next use is told "expired", not "invalid".
constexpr std::int64_t kKeepExpiredMs = 24 * 60 * 60 * 1000;
// The LL makes the product 64-bit: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
constexpr std::int64_t kKeepRunStartsMs = 30LL * 24 * 60 * 60 * 1000;
constexpr std::string_view kRecordPrefix = "/v1/db/";
constexpr std::string_view kBoardPrefix = "/v1/games/leaderboards/";
constexpr std::string_view kBoardSuffix = "/scores";
constexpr std::string_view kRunsPath = "/v1/runs";
constexpr std::string_view kRecordSuffix = "/record";
constexpr std::string_view kTicketsPath = "/v1/runs/tickets";
constexpr std::string_view kVerifiedBoardPrefix = "/v1/boards/";
constexpr std::string_view kReadyPath = "/readyz";
constexpr std::string_view kPublicPage = "/leaderboard";
constexpr std::string_view kPublicJson = "/leaderboard.json";
constexpr std::string_view kPublicBoardPrefix = "/leaderboard/";
constexpr std::string_view kJsonSuffix = ".json";

// `allowed` as the routes name them; HEAD goes wherever GET does (the HTTP layer answers it).
Response MethodNotAllowed(std::string_view allowed) {
    Response response = ErrorResponse(405, "Method not allowed");
    std::string methods(allowed);
    // "GET, POST" becomes "GET, HEAD, POST" and "GET" becomes "GET, HEAD"; a list that starts with
    // another method stays as it is.
    if (methods.starts_with("GET")) {
        methods.insert(3, ", HEAD");
    }
    response.headers.push_back({"Allow", std::move(methods)});
    return response;
}

// Drops parameters and the spaces before them, so "Application/JSON ; charset=utf-8" passes.
// Without a ';' the whole value is taken, and one of spaces only shrinks to nothing and fails.
bool IsJsonContentType(std::string_view type) {
    const std::string_view media = type.substr(0, type.find(';'));
    const std::size_t end = media.find_last_not_of(' ');
    return EqualsIgnoreCase(media.substr(0, end == std::string_view::npos ? 0 : end + 1),
                            "application/json");
}

}  // namespace

Backend::Backend(Store& store, BackendConfig config)
    : context_(std::make_unique<ApiContext>(store, std::move(config))) {}

Backend::~Backend() = default;

std::size_t Backend::MaxBodyBytes(std::string_view method, std::string_view target) const {
    const std::string_view path = target.substr(0, target.find('?'));
    if (method == "POST" && path == kRunsPath) {
        // The record and its few fields around it.
        return std::max(context_->config.maxBodyBytes, context_->config.runs.maxRecordBytes + 4096);
    }
    return context_->config.maxBodyBytes;
}

void Backend::OnRunUploaded(std::function<void()> handler) {
    context_->runUploaded = std::move(handler);
}

// Matches "/v1" alone or with a slash after it, so "/v1x" is not claimed. Claiming a target does
// not mean that it exists: unknown ones below "/v1/" get their 404 from Route.
bool Backend::Answers(std::string_view target) {
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    return path == "/v1" || path.starts_with("/v1/") || path == kReadyPath || path == kPublicPage ||
           path == kPublicJson || path.starts_with(kPublicBoardPrefix);
}

// Names the two endpoints whose handlers hash or verify a password. It repeats paths from the
// table in Route, so a new endpoint that hashes must be added here as well.
bool Backend::HashesPassword(std::string_view method, std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    return method == "POST" && (path == "/v1/accounts" || path == "/v1/accounts/signin");
}

std::string Backend::PasswordAccount(const Request& request) {
    // E-mail, password and name within their own limits fit easily.
    constexpr std::size_t kMaxPasswordBodyBytes = 4096;
    // An empty result means that no account could be read: the body is too big, is not a JSON
    // object, or has no text under "email".
    if (request.body.size() > kMaxPasswordBodyBytes) {
        return {};
    }
    // The false turns parse exceptions off; malformed text gives a discarded value, which
    // is_object then rejects.
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("email") || !body["email"].is_string()) {
        return {};
    }
    // The same normalization as AccountApi uses for its e-mail key, so spellings that are one
    // account there are one here.
    return NormalizeEmail(body["email"].get<std::string>());
}

Response Backend::Handle(const Request& request) {
    try {
        // Readiness costs one trivial query and meets no limit: a balancer asks it often, and
        // a store that does not answer would make the limits themselves fail.
        if (std::string_view(request.target).substr(0, request.target.find('?')) == kReadyPath) {
            return Ready(request);
        }
        // The handler has not run yet, so an oversized body is refused before anything parses it.
        if (const std::size_t limit = MaxBodyBytes(request.method, request.target);
            request.body.size() > limit) {
            return ErrorResponse(413,
                                 "Request body is larger than " + std::to_string(limit) + " bytes");
        }
        if (!request.body.empty()) {
            const std::optional<std::string_view> type = request.FindHeader("Content-Type");
            // A missing header is let through; only a type that is given and is not JSON is
            // refused.
            if (type && !IsJsonContentType(*type)) {
                return ErrorResponse(415, "Content-Type must be application/json");
            }
        }
        // In-process requests have no client address and meet no rate limit. Requests refused
        // above for size or type are not counted, as they never get here.
        if (!request.clientAddress.empty()) {
            if (auto refusal = OverLimit(
                    *context_, "addr:" + request.clientAddress, context_->config.addressRate,
                    "Too many requests from your address; try again", "address-rate")) {
                return *refusal;
            }
        }
        // A relaxed read is enough for this quick look, since PruneNow reads the time again and
        // settles who prunes.
        if (context_->Now() >= nextPruneMs_.load(std::memory_order_relaxed)) {
            PruneNow();
        }
        return Route(request);
    } catch (const StoreError& error) {
        // The cause goes to the log only; the client gets a general text. This handler has to
        // stand before the one for std::exception, as handlers are tried in order.
        LogError("storage error", request, error.what());
        Response unavailable = Unavailable("Storage is unavailable; try again");
        unavailable.refusal = "store-unavailable";
        return unavailable;
    } catch (const std::exception& error) {
        LogError("internal error", request, error.what());
        return ErrorResponse(500, "Internal error");
    }
}

Response Backend::Ready(const Request& request) {
    if (request.method != "GET") {
        return MethodNotAllowed("GET");
    }
    // Nothing is returned on failure: an unavailable store is reported by the exception alone.
    context_->store.CheckAvailable();  // a StoreError becomes the 503 of Handle
    return JsonResponse(200, {{"ready", true}});
}

void Backend::LogError(std::string_view kind, const Request& request, std::string_view what) const {
    // The path only: a query may hold values a client did not mean to be kept.
    const std::string_view path =
        std::string_view(request.target).substr(0, request.target.find('?'));
    std::string line(kind);
    line.append(" on ").append(request.method).append(" ").append(path).append(": ").append(what);
    // Alike when the failure is: the same one on every path is one outage.
    context_->config.errorLog.Write(std::string(kind) + ": " + std::string(what), line);
}

void Backend::PruneNow() {
    const std::int64_t now = context_->Now();
    // Requests that arrive together may all see the same due time, but one exchange succeeds and
    // the rest skip the work. The time moves on before the pruning starts, so after a storage
    // error the next try comes an interval later, not with the next request.
    std::int64_t due = nextPruneMs_.load();
    // One request prunes; the others go on.
    if (now >= due && nextPruneMs_.compare_exchange_strong(due, now + kPruneIntervalMs)) {
        // Both arguments are points in time, not durations: the current time less how long each
        // kind is kept.
        context_->store.PruneExpired(now - kKeepExpiredMs, now - kForgetAfterMs);
        // A month on, a game begun online no longer holds off offline copies of it.
        context_->store.PruneRunStarts(now - kKeepRunStartsMs);
    }
}

Response Backend::Route(const Request& request) {
    ApiContext& context = *context_;
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    // Without this test, npos + 1 would wrap to 0 and the whole target would be taken for the
    // query.
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    const std::string_view method = request.method;

    if (path.starts_with(kRecordPrefix)) {
        if (method != "GET" && method != "PUT" && method != "PATCH" && method != "POST") {
            return MethodNotAllowed("GET, PUT, PATCH, POST");
        }
        // The rest of the path goes on unchecked, slashes included and possibly empty; RecordApi
        // has to make sense of it.
        return RecordApi::Handle(context, request, path.substr(kRecordPrefix.size()));
    }
    // The prefix ends and the suffix starts with a slash, so "/v1/games/leaderboards/scores" (29
    // characters) matches both by sharing one. The size test, more than 23 + 7, rules that out
    // along with an empty name, and keeps the length below from wrapping.
    if (path.starts_with(kBoardPrefix) && path.ends_with(kBoardSuffix) &&
        path.size() > kBoardPrefix.size() + kBoardSuffix.size()) {
        const std::string_view board = path.substr(
            kBoardPrefix.size(), path.size() - kBoardPrefix.size() - kBoardSuffix.size());
        // A name with a slash in it is no board; the path falls through the later tests to the
        // 404.
        if (board.find('/') == std::string_view::npos) {
            if (method == "POST") {
                return GameApi::SubmitScore(context, request, board);
            }
            if (method == "GET") {
                return GameApi::TopScores(context, request, board, query);
            }
            return MethodNotAllowed("GET, POST");
        }
    }

    if (path == kRunsPath) {
        if (method == "POST") {
            return RunApi::Upload(context, request);
        }
        if (method == "GET") {
            return RunApi::MyRuns(context, request);
        }
        return MethodNotAllowed("GET, POST");
    }
    // "/v1/runs/a/record" gives the id "a". "/v1/runs/record" is too short for this test and is
    // taken further down as a run with the id "record". The slash test keeps out paths such as
    // "/v1/runsx/a/record".
    if (path.starts_with(kRunsPath) && path.ends_with(kRecordSuffix) &&
        path.size() > kRunsPath.size() + 1 + kRecordSuffix.size() &&
        path[kRunsPath.size()] == '/') {
        const std::string_view runId = path.substr(
            kRunsPath.size() + 1, path.size() - kRunsPath.size() - 1 - kRecordSuffix.size());
        if (runId.find('/') == std::string_view::npos) {
            if (method != "GET") {
                return MethodNotAllowed("GET");
            }
            // The handler is not given the request, so its answer cannot depend on who asks.
            return RunApi::PublicRecord(context, runId);
        }
    }
    // Has to come before the test for a single run, which would take "tickets" for a run id.
    if (path == kTicketsPath) {
        if (method != "POST") {
            return MethodNotAllowed("POST");
        }
        return RunApi::Ticket(context, request);
    }
    // Exactly one non-empty segment after "/v1/runs/"; with nothing after the slash the path ends
    // in the 404.
    if (path.starts_with(kRunsPath) && path.size() > kRunsPath.size() + 1 &&
        path[kRunsPath.size()] == '/' &&
        path.find('/', kRunsPath.size() + 1) == std::string_view::npos) {
        if (method != "GET") {
            return MethodNotAllowed("GET");
        }
        return RunApi::OneRun(context, request, path.substr(kRunsPath.size() + 1));
    }
    if (path.starts_with(kVerifiedBoardPrefix) && path.size() > kVerifiedBoardPrefix.size() &&
        path.find('/', kVerifiedBoardPrefix.size()) == std::string_view::npos) {
        if (method != "GET") {
            return MethodNotAllowed("GET");
        }
        return RunApi::Board(context, request, path.substr(kVerifiedBoardPrefix.size()), query);
    }
    if (path == kPublicPage || path == kPublicJson) {
        if (method != "GET") {
            return MethodNotAllowed("GET");
        }
        return RunApi::PublicPage(context, path == kPublicJson);
    }
    if (path.starts_with(kPublicBoardPrefix) && path.size() > kPublicBoardPrefix.size() &&
        path.find('/', kPublicBoardPrefix.size()) == std::string_view::npos) {
        if (method != "GET") {
            return MethodNotAllowed("GET");
        }
        std::string_view board = path.substr(kPublicBoardPrefix.size());
        // "/leaderboard/x.json" asks for board "x" as JSON and "/leaderboard/x" for the same board
        // as a page, so a board whose own name ends in ".json" cannot be reached as a page.
        const bool json = board.ends_with(kJsonSuffix);
        if (json) {
            board.remove_suffix(kJsonSuffix.size());
        }
        return RunApi::PublicBoardPage(context, board, query, json);
    }

    struct Route {
        std::string_view path;
        std::string_view method;
        Response (*handler)(ApiContext&, const Request&);
    };
    // One entry for each path: the first match on the path decides, so a second entry for it with
    // another method would never be reached.
    static constexpr Route kRoutes[] = {
        {"/v1/accounts", "POST", &AccountApi::SignUp},
        {"/v1/accounts/signin", "POST", &AccountApi::SignIn},
        {"/v1/accounts/signin/game-code", "POST", &AccountApi::SignInWithGameCode},
        {"/v1/accounts/signout", "POST", &AccountApi::SignOut},
        {"/v1/accounts/me", "GET", &AccountApi::CurrentUser},
        {"/v1/devices/session", "POST", &IdentityApi::DeviceSession},
        {"/v1/games/players/session", "POST", &IdentityApi::PlayerSession},
        {"/v1/games/access-codes", "POST", &GameApi::IssueAccessCode},
    };
    for (const Route& route : kRoutes) {
        if (route.path == path) {
            if (route.method != method) {
                return MethodNotAllowed(route.method);
            }
            return route.handler(context, request);
        }
    }
    // Also the end for paths that matched a prefix above but failed its tests on length or
    // slashes.
    return ErrorResponse(404, "No such endpoint");
}

}  // namespace grubtide::server
