#include "GameService.h"

#include "base/SecretFile.h"

namespace grubtide::services {

namespace {

using Json = nlohmann::ordered_json;

std::string ScoresTarget(const std::string& leaderboardId) {
    return "/v1/games/leaderboards/" + EncodeKey(leaderboardId) + "/scores";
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
    const CallOutcome outcome =
        CallBackend(*transport_, "POST", "/v1/games/players/session", {}, body);
    if (!outcome.status.IsOk()) {
        return outcome.status;
    }
    const auto token = outcome.body.find("token");
    if (token == outcome.body.end() || !token->is_string()) {
        return Status::Failed("Bad answer from the server");
    }
    const std::lock_guard lock(mutex_);
    token_ = token->get<std::string>();
    return Status::Ok();
}

bool GameService::IsAuthenticated() const {
    const std::lock_guard lock(mutex_);
    return !token_.empty();
}

CallOutcome GameService::CallSignedIn(const std::string& method, const std::string& target,
                                      const Json& body, const std::string& asAccount) {
    if (!asAccount.empty()) {
        const std::optional<Result<std::string>> session =
            accounts_ != nullptr ? accounts_->TokenFor(asAccount) : std::nullopt;
        if (!session || !session->status.IsOk()) {
            return CallOutcome{Status::Failed(kNotSignedInAs), 0, nullptr};
        }
        CallOutcome outcome = CallBackend(*transport_, method, target, session->value, body);
        if (outcome.httpStatus == 401) {
            accounts_->TokenRejected(session->value);  // that session is over
        }
        return outcome;
    }
    std::string token;
    {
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
            const std::lock_guard lock(mutex_);
            token = token_;
        } else {
            return outcome;
        }
        outcome = CallBackend(*transport_, method, target, token, body);
    }
    return outcome;
}

void GameService::Authenticate(std::function<void(const Status&)> done) {
    auto self = shared_from_this();
    if (!worker_.Post([self, done] {
            const Status status = self->SignInNow();
            if (done) {
                done(status);
            }
        }) &&
        done) {
        done(Status::Cancelled());
    }
}

void GameService::RequestServerSideAccess(bool /*forceRefresh*/,
                                          std::function<void(const Result<std::string>&)> done) {
    auto self = shared_from_this();
    if (!worker_.Post([self, done] {
            const CallOutcome outcome =
                self->CallSignedIn("POST", "/v1/games/access-codes", Json::object());
            Result<std::string> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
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
            Json body = Json::object();
            body["score"] = score;
            const CallOutcome outcome =
                self->CallSignedIn("POST", ScoresTarget(leaderboardId), body, asAccount);
            Result<ScoreReport> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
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
            const CallOutcome outcome = self->CallSignedIn(
                "GET", ScoresTarget(leaderboardId) + "?limit=" + std::to_string(count), nullptr,
                asAccount);
            Result<std::vector<LeaderboardEntry>> result{outcome.status, {}};
            if (outcome.status.IsOk()) {
                const auto entries = outcome.body.find("entries");
                if (entries != outcome.body.end() && entries->is_array()) {
                    for (const Json& entry : *entries) {
                        LeaderboardEntry row;
                        row.rank = entry.value("rank", std::int64_t{0});
                        row.displayName = entry.value("displayName", std::string());
                        row.score = entry.value("score", std::int64_t{0});
                        row.isSelf = entry.value("isSelf", false);
                        result.value.push_back(std::move(row));
                    }
                }
            }
            if (done) {
                done(result);
            }
        }) &&
        done) {
        done(Result<std::vector<LeaderboardEntry>>{Status::Cancelled(), {}});
    }
}

}  // namespace grubtide::services
