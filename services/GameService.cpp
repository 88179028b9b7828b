/*
 * Client for the server's player sessions, leaderboards and uploaded runs. Each public request
 * queues a task on the worker; the task builds its target and body, goes through CallSignedIn(),
 * translates the JSON answer into a result and calls the handler. Requests are sent either with
 * the game session, whose token SignInNow() stores in `token_`, or with the session of a named
 * account taken from `accounts_`. The game session has to be opened first, normally through
 * Authenticate(), since CallSignedIn() does not open one when no token is held. `mutex_` guards
 * `token_`, which the worker writes and other threads may query.
 */
#include "GameService.h"

#include "base/SecretFile.h"

namespace grubtide::services {

namespace {

using Json = nlohmann::ordered_json;

std::string ScoresTarget(const std::string& leaderboardId) {
    return "/v1/games/leaderboards/" + EncodeKey(leaderboardId) + "/scores";
}

// Shared by the upload answer, the run list and the board's "checking" and "refused" entries.
// Absent fields become empty strings, 0 or false, so a partial object still yields a usable
// RunState.
RunState RunStateOf(const Json& j) {
    RunState run;
    run.runId = j.value("runId", std::string());
    run.board = j.value("board", std::string());
    run.status = j.value("status", std::string());
    run.claimedScore = j.value("claimedScore", std::int64_t{0});
    run.score = j.value("score", std::int64_t{0});
    run.reason = j.value("reason", std::string());
    run.offline = j.value("offline", false);
    return run;
}

std::vector<LeaderboardEntry> EntriesOf(const Json& body) {
    std::vector<LeaderboardEntry> rows;
    // A missing or non-array "entries" gives an empty list, which callers cannot tell from a board
    // without scores.
    const auto entries = body.find("entries");
    if (entries == body.end() || !entries->is_array()) {
        return rows;
    }
    for (const Json& entry : *entries) {
        // Elements that are not objects are skipped. Ranks come from the server and not from the
        // position in the array, so skipping one does not renumber the rest.
        if (!entry.is_object()) {
            continue;
        }
        LeaderboardEntry row;
        row.rank = entry.value("rank", std::int64_t{0});
        row.displayName = entry.value("displayName", std::string());
        row.score = entry.value("score", std::int64_t{0});
        row.isSelf = entry.value("isSelf", false);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::shared_ptr<GameService> GameService::Create(std::shared_ptr<Transport> transport,
                                                 GameServiceIdentity identity,
                                                 std::shared_ptr<CredentialSource> accounts) {
    return std::shared_ptr<GameService>(
        new GameService(std::move(transport), std::move(identity), std::move(accounts)));
}

GameService::GameService(std::shared_ptr<Transport> transport, GameServiceIdentity identity,
                         std::shared_ptr<CredentialSource> accounts)
    : transport_(std::move(transport)),
      identity_(std::move(identity)),
      accounts_(std::move(accounts)) {}

GameService::~GameService() {
    worker_.Shutdown();
}

void GameService::Shutdown() {
    worker_.Shutdown();
}

GameServiceIdentity GameService::LoadOrCreateIdentity(const std::filesystem::path& folder,
                                                      std::string displayName) {
    GameServiceIdentity identity;
    // Id and secret are kept in separate files, and both are needed to sign in as the same player
    // next time. The display name is not stored, so the caller supplies it on each start. The file
    // helper throws when a file cannot be read or written.
    identity.playerId = base::LoadOrCreateSecretFile(folder / "game_player_id");
    identity.secret = base::LoadOrCreateSecretFile(folder / "game_player_secret");
    identity.displayName = std::move(displayName);
    return identity;
}

Status GameService::SignInNow() {
    Json body = Json::object();
    body["playerId"] = identity_.playerId;
    body["secret"] = identity_.secret;
    body["displayName"] = identity_.displayName;
    // The empty token argument is deliberate: this call is what obtains the token. `mutex_` is not
    // held while it blocks, so IsAuthenticated() does not have to wait for the network.
    const CallOutcome outcome =
        CallBackend(*transport_, "POST", "/v1/games/players/session", {}, body);
    if (!outcome.status.IsOk()) {
        return outcome.status;
    }
    const auto token = outcome.body.find("token");
    // An answer without a string token counts as a failure, and the token held before stays as it
    // was.
    if (token == outcome.body.end() || !token->is_string()) {
        return Status::Failed("Bad answer from the server");
    }
    const std::lock_guard lock(mutex_);
    token_ = token->get<std::string>();
    return Status::Ok();
}

bool GameService::IsAuthenticated() const {
    // Tells only whether a token is held. An expired one still counts until a request meets a 401
    // and a new sign-in replaces it.
    const std::lock_guard lock(mutex_);
    return !token_.empty();
}

CallOutcome GameService::CallSignedIn(const std::string& method, const std::string& target,
                                      const Json& body, const std::string& asAccount) {
    // A named account never falls back to the game session: if its session is unavailable, the
    // request fails unsent, so nothing is filed under a different player. The source's own error
    // is replaced by kNotSignedInAs, which gives callers one message for this case, including when
    // there is no account source at all.
    if (!asAccount.empty()) {
        const std::optional<Result<std::string>> session =
            accounts_ != nullptr ? accounts_->TokenFor(asAccount) : std::nullopt;
        if (!session || !session->status.IsOk()) {
            return CallOutcome{Status::Failed(kNotSignedInAs), 0, nullptr};
        }
        CallOutcome outcome = CallBackend(*transport_, method, target, session->value, body);
        // Unlike the game session below, an account session is not renewed here. The source is
        // told about the refusal and the caller gets the 401 outcome.
        if (outcome.httpStatus == 401) {
            accounts_->TokenRejected(session->value);  // that session is over
        }
        return outcome;
    }
    std::string token;
    {
        // Copies the token so that the lock is released before the blocking call, and because
        // SignInNow() locks the same mutex further down.
        const std::lock_guard lock(mutex_);
        token = token_;
    }
    if (token.empty()) {
        return CallOutcome{Status::Failed("Not signed in to the game service"), 0, nullptr};
    }
    CallOutcome outcome = CallBackend(*transport_, method, target, token, body);
    if (outcome.httpStatus == 401) {
        // Sessions run out; the identity is still ours, so sign in again once.
        if (SignInNow().IsOk()) {
            // SignInNow() returns only a status, so the new token has to be read back from the
            // shared field.
            const std::lock_guard lock(mutex_);
            token = token_;
        } else {
            // The original 401 outcome is returned here, not the reason the new sign-in failed.
            return outcome;
        }
        // This second outcome is final, even if it is another 401, so one request causes at most
        // one new sign-in.
        outcome = CallBackend(*transport_, method, target, token, body);
    }
    return outcome;
}

void GameService::Authenticate(std::function<void(const Status&)> done) {
    // The task's shared_ptr keeps the service alive until the handler has run. shared_from_this()
    // needs an existing shared owner, which Create() provides.
    auto self = shared_from_this();
    if (!worker_.Post([self, done] {
            const Status status = self->SignInNow();
            if (done) {
                done(status);
            }
        }) &&
        done) {
        // Post() returned false, so the task will not run. `done` was captured by copy and is
        // still valid here; it is called at once on the caller's thread. The other requests follow
        // the same pattern.
        done(Status::Cancelled());
    }
}

void GameService::RequestServerSideAccess(bool /*forceRefresh*/,
                                          std::function<void(const Result<std::string>&)> done) {
    auto self = shared_from_this();
    if (!worker_.Post([self, done] {
            // No account is named, so the code is requested with the game session. Nothing is
            // cached between calls: each one asks the server again.
            const CallOutcome outcome =
                self->CallSignedIn("POST", "/v1/games/access-codes", Json::object());
            Result<std::string> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                // A successful answer without "code" leaves an empty string beside an Ok status,
                // so callers should check the value too.
                result.value = outcome.body.value("code", std::string());
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<std::string>{Status::Cancelled(), {}});
    }
}

void GameService::ReportScore(std::string leaderboardId, std::int64_t score,
                              std::function<void(const Result<ScoreReport>&)> done,
                              std::string asAccount) {
    auto self = shared_from_this();
    if (!worker_.Post([self, leaderboardId = std::move(leaderboardId), score, done,
                       asAccount = std::move(asAccount)] {
            // The body is built on the worker from values captured at the call, so the caller's
            // own copies may change or disappear meanwhile.
            Json body = Json::object();
            body["score"] = score;
            const CallOutcome outcome =
                self->CallSignedIn("POST", ScoresTarget(leaderboardId), body, asAccount);
            Result<ScoreReport> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                // `best` and `improved` are taken from the server's answer and not worked out from
                // `score`. On failure both keep their defaults.
                result.value.best = outcome.body.value("best", std::int64_t{0});
                result.value.improved = outcome.body.value("improved", false);
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<ScoreReport>{Status::Cancelled(), {}});
    }
}

void GameService::LoadTopScores(
    std::string leaderboardId, std::size_t count,
    std::function<void(const Result<std::vector<LeaderboardEntry>>&)> done, std::string asAccount) {
    auto self = shared_from_this();
    if (!worker_.Post([self, leaderboardId = std::move(leaderboardId), count, done,
                       asAccount = std::move(asAccount)] {
            // The count travels in the query string, so 10 becomes "?limit=10". It is not limited
            // here, and the answer is not cut to it either: every valid row the server sends is
            // returned.
            const CallOutcome outcome = self->CallSignedIn(
                "GET", ScoresTarget(leaderboardId) + "?limit=" + std::to_string(count), nullptr,
                asAccount);
            Result<std::vector<LeaderboardEntry>> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                result.value = EntriesOf(outcome.body);
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<std::vector<LeaderboardEntry>>{Status::Cancelled(), {}});
    }
}

void GameService::UploadRun(std::string key, nlohmann::ordered_json record,
                            std::function<void(const Result<RunState>&)> done,
                            std::string asAccount) {
    auto self = shared_from_this();
    if (!worker_.Post([self, key = std::move(key), record = std::move(record), done,
                       asAccount = std::move(asAccount)] {
            // The record is wrapped beside its key and not merged into the body, so its field
            // names cannot collide with "key".
            Json body = Json::object();
            body["key"] = key;
            body["record"] = record;
            const CallOutcome outcome = self->CallSignedIn("POST", "/v1/runs", body, asAccount);
            Result<RunState> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                // An Ok status means the upload was answered, not that the run was accepted; the
                // run's own standing is in the `status` and `reason` of the RunState.
                result.value = RunStateOf(outcome.body);
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<RunState>{Status::Cancelled(), {}});
    }
}

void GameService::RequestRunTicket(nlohmann::ordered_json start,
                                   std::function<void(const Result<std::string>&)> done,
                                   std::string asAccount) {
    auto self = shared_from_this();
    if (!worker_.Post([self, start = std::move(start), done, asAccount = std::move(asAccount)] {
            Json body = Json::object();
            body["start"] = start;
            const CallOutcome outcome =
                self->CallSignedIn("POST", "/v1/runs/tickets", body, asAccount);
            Result<std::string> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                // The ticket is passed on as received. As with access codes, a missing field gives
                // an empty string with an Ok status.
                result.value = outcome.body.value("ticket", std::string());
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<std::string>{Status::Cancelled(), {}});
    }
}

void GameService::LoadVerifiedBoard(std::string board, std::size_t count,
                                    std::function<void(const Result<VerifiedBoard>&)> done,
                                    std::string asAccount) {
    auto self = shared_from_this();
    if (!worker_.Post(
            [self, board = std::move(board), count, done, asAccount = std::move(asAccount)] {
                // The board name is encoded because it becomes part of the URL path. The query is
                // appended afterwards, so its "?" and "=" keep their meaning.
                const CallOutcome outcome = self->CallSignedIn(
                    "GET", "/v1/boards/" + EncodeKey(board) + "?limit=" + std::to_string(count),
                    nullptr, asAccount);
                Result<VerifiedBoard> result{outcome.status, {}};
                if (outcome.status.IsOk()) {
                    VerifiedBoard& b = result.value;
                    b.board = outcome.body.value("board", std::string());
                    b.title = outcome.body.value("title", std::string());
                    b.entries = EntriesOf(outcome.body);
                    // "self", "checking" and "refused" are independent and optional. Each is read
                    // only when it is an object; otherwise the matching members keep the defaults
                    // of VerifiedBoard, so a null or absent part does not fail the whole load.
                    if (const auto mine = outcome.body.find("self");
                        mine != outcome.body.end() && mine->is_object()) {
                        b.selfRank = mine->value("rank", std::int64_t{0});
                        b.selfScore = mine->value("score", std::int64_t{0});
                    }
                    if (const auto checking = outcome.body.find("checking");
                        checking != outcome.body.end() && checking->is_object()) {
                        b.checking = RunStateOf(*checking);
                    }
                    if (const auto refused = outcome.body.find("refused");
                        refused != outcome.body.end() && refused->is_object()) {
                        b.refused = RunStateOf(*refused);
                    }
                }
                if (done) {
                    done(result);
                }
            }) &&
        done) {
        done(Result<VerifiedBoard>{Status::Cancelled(), {}});
    }
}

void GameService::LoadMyRuns(std::function<void(const Result<std::vector<RunState>>&)> done,
                             std::string asAccount) {
    auto self = shared_from_this();
    if (!worker_.Post([self, done, asAccount = std::move(asAccount)] {
            const CallOutcome outcome = self->CallSignedIn("GET", "/v1/runs", nullptr, asAccount);
            Result<std::vector<RunState>> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                // A missing or non-array "runs" gives an empty list with an Ok status. Valid
                // entries keep the server's order, and elements that are not objects are dropped.
                if (const auto runs = outcome.body.find("runs");
                    runs != outcome.body.end() && runs->is_array()) {
                    for (const Json& run : *runs) {
                        if (run.is_object()) {
                            result.value.push_back(RunStateOf(run));
                        }
                    }
                }
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<std::vector<RunState>>{Status::Cancelled(), {}});
    }
}

}  // namespace grubtide::services
