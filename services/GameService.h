// The game service: signs the local player in, issues one-time server-side access codes for the
// account service, takes scores for leaderboards and lists them.
//
// The player is a local game-service identity: an id and a secret the client makes once and
// keeps in its preference folder (LoadOrCreateIdentity), plus a display name shown on
// leaderboards.
//
// Threads and lifetime as for AccountService: operations complete on the service's worker
// thread, where their handlers run; create with Create(); call Shutdown() before the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CredentialSource.h"
#include "ServiceCall.h"
#include "Status.h"
#include "Transport.h"
#include "base/WorkerQueue.h"

namespace grubtide::services {

struct GameServiceIdentity {
    std::string playerId;
    std::string secret;
    std::string displayName;
};

struct ScoreReport {
    std::int64_t best = 0;  // the player's best on that leaderboard after the report
    bool improved = false;  // true when this score raised it
};

struct LeaderboardEntry {
    std::int64_t rank = 0;  // 1 for the best; ties rank the earlier achiever first
    std::string displayName;
    std::int64_t score = 0;
    bool isSelf = false;  // the signed-in player's own entry
};

// A run sent to be verified by replay, as the server tells of it.
struct RunState {
    std::string runId;
    std::string board;   // "endless", "pizza", "braai", "daily-YYYY-MM-DD"
    std::string status;  // "pending", "verifying", "verified", "refused"
    std::int64_t claimedScore = 0;
    std::int64_t score = 0;  // the verified score
    std::string reason;      // why it was refused
    bool offline = false;    // sent without a run ticket: played offline
};

// One verified board: its best rows, and the player's own place and run being checked.
struct VerifiedBoard {
    std::string board;
    std::string title;
    std::vector<LeaderboardEntry> entries;
    std::int64_t selfRank = 0;  // 0: the player is not on it
    std::int64_t selfScore = 0;
    std::optional<RunState> checking;  // the player's latest run of it still being verified...
    std::optional<RunState> refused;   // ...or refused, with the reason
};

class GameService final : public std::enable_shared_from_this<GameService> {
public:
    // `accounts` (optional) holds the sessions of signed-in accounts, for calls made as one.
    [[nodiscard]] static std::shared_ptr<GameService> Create(
        std::shared_ptr<Transport> transport, GameServiceIdentity identity,
        std::shared_ptr<CredentialSource> accounts = nullptr);
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    // The player id and secret kept in `folder` (files "game_player_id" and
    // "game_player_secret", mode 0600), created on first use, with `displayName`.
    // Throws std::runtime_error naming the file when they cannot be read or written.
    [[nodiscard]] static GameServiceIdentity LoadOrCreateIdentity(
        const std::filesystem::path& folder, std::string displayName);

    // Signs the player in (registering the identity on first use).
    void Authenticate(std::function<void(const Status&)> done);
    [[nodiscard]] bool IsAuthenticated() const;

    // A one-time code for AccountService::SignInWithGameServiceCode, valid for a few minutes
    // (never more than ten). Every call makes a fresh code, so `forceRefresh` changes nothing.
    // Fails with "Not signed in to the game service" before Authenticate succeeded.
    void RequestServerSideAccess(bool forceRefresh,
                                 std::function<void(const Result<std::string>&)> done);

    // Reports `score` to the leaderboard `leaderboardId`; the leaderboard keeps each player's
    // best. An unknown leaderboard fails with "Unknown leaderboard". With `asAccount` (a uid)
    // the score is the signed-in account's, kept under that account's name; without it, the
    // game-service player's. Fails with kNotSignedInAs when that account is not signed in.
    void ReportScore(std::string leaderboardId, std::int64_t score,
                     std::function<void(const Result<ScoreReport>&)> done = {},
                     std::string asAccount = {});

    // The best `count` entries (1..100) of a leaderboard, best first; `isSelf` marks the row of
    // `asAccount` (a signed-in account's uid) or, without it, of the game-service player.
    void LoadTopScores(std::string leaderboardId, std::size_t count,
                       std::function<void(const Result<std::vector<LeaderboardEntry>>&)> done,
                       std::string asAccount = {});

    // Sends a run record (game/replay/RunRecord.h, as JSON) to be verified by replay. `key`
    // tells a repeat of the same upload from a new one. As ReportScore for `asAccount`.
    void UploadRun(std::string key, nlohmann::ordered_json record,
                   std::function<void(const Result<RunState>&)> done, std::string asAccount = {});
    // The ticket of a game begun now (POST /v1/runs/tickets), for its record to carry: `start`
    // is the record as the game starts (its start fields are what count). As ReportScore for
    // `asAccount`.
    void RequestRunTicket(nlohmann::ordered_json start,
                          std::function<void(const Result<std::string>&)> done,
                          std::string asAccount = {});
    // The best `count` rows (1..100) of a verified board, with the player's own place.
    void LoadVerifiedBoard(std::string board, std::size_t count,
                           std::function<void(const Result<VerifiedBoard>&)> done,
                           std::string asAccount = {});
    // The player's latest runs, newest first.
    void LoadMyRuns(std::function<void(const Result<std::vector<RunState>>&)> done,
                    std::string asAccount = {});

    static constexpr const char* kNotSignedInAs = "That account is not signed in";

    [[nodiscard]] const GameServiceIdentity& Identity() const { return identity_; }

    void Shutdown();
    // Waits until every operation started so far has completed (its handler has run), or until
    // the timeout; true when none is left. Main thread (never the service's own worker).
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const {
        return worker_.WaitIdle(timeout);
    }

private:
    GameService(std::shared_ptr<Transport> transport, GameServiceIdentity identity,
                std::shared_ptr<CredentialSource> accounts);

    // On the worker: calls as the player (signing in again once when the server says the
    // session has expired), or as the account `asAccount` when it is not empty.
    [[nodiscard]] CallOutcome CallSignedIn(const std::string& method, const std::string& target,
                                           const nlohmann::ordered_json& body,
                                           const std::string& asAccount = {});
    [[nodiscard]] Status SignInNow();

    std::shared_ptr<Transport> transport_;
    const GameServiceIdentity identity_;
    std::shared_ptr<CredentialSource> accounts_;
    mutable std::mutex mutex_;
    std::string token_;
    base::WorkerQueue worker_;  // last: shut down before the members its tasks use
};

}  // namespace grubtide::services
