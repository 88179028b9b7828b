// Everything the backend keeps, behind one interface: accounts, device and game-service
// identities, sessions, access codes, login failures, the record tree and leaderboard scores.
//
// Request handling talks only to this interface, so another database (for example PostgreSQL,
// shared by several server processes) can replace SqliteStore without touching it. Rules for
// every implementation:
//   - Each call is atomic: it either happens whole or not at all, also across processes.
//   - A call that returned has been made durable.
//   - All methods are thread-safe.
//   - Failures of the database itself (busy past the timeout, disk full, corrupt file) throw
//     StoreError and change nothing.
// Secrets never reach the store in clear: it sees only digests and encoded password hashes.
// Times are milliseconds since the Unix epoch.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RateLimit.h"
#include "RunQueue.h"

namespace grubtide::server {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who a session speaks for. Accounts and devices own a record "users/<id>"; players are
// game-service identities and own no record.
enum class PrincipalKind { kAccount = 1, kDevice = 2, kPlayer = 3 };

struct AccountRow {
    std::string uid;
    std::string emailKey;  // normalised e-mail; empty for accounts made from a game-service code
    std::string email;     // as the user typed it
    std::string displayName;
    std::string passwordHash;  // encoded argon2id; empty when the account has no password
    std::string gamePlayerId;  // linked game-service player; empty when none
};

struct SessionRow {
    std::string tokenDigest;
    std::string principalId;
    PrincipalKind kind = PrincipalKind::kAccount;
    std::int64_t expiresAtMs = 0;
};

struct DeviceRow {
    std::string deviceId;
    std::string secretDigest;
};

struct PlayerRow {
    std::string playerId;
    std::string secretDigest;
    std::string displayName;
};

struct LoginFailures {
    std::int64_t count = 0;
    std::int64_t lastFailureMs = 0;
};

struct ScoreEntry {
    std::string playerId;
    std::string displayName;  // the linked account's, when it has one; else the player's
    std::int64_t score = 0;
    std::string runId;  // verified boards: the run that made the score
};

struct ScoreSubmission {
    std::int64_t best = 0;  // the player's best after the call
    bool improved = false;  // true when this score raised it (or was the first)
};

// A played run sent to be verified by replay (server/RunApi.h). Its record is kept as sent.
enum class RunStatus { kPending = 0, kVerifying = 1, kAccepted = 2, kRefused = 3 };

struct RunRow {
    std::string runId;
    std::string playerId;   // whose run: a game-service player (an account's, for accounts)
    std::string board;      // "endless", "pizza", "braai", "daily-YYYY-MM-DD"
    std::string clientKey;  // the game's key for the upload: a repeat of it is no new run
    std::int64_t claimedScore = 0;
    std::int64_t frames = 0;
    std::string record;  // the record's JSON text (empty in listings)
    RunStatus status = RunStatus::kPending;
    std::string reason;      // why it was refused, or how its last check ended when retried
    std::int64_t score = 0;  // the replay's score once checked
    std::int64_t uploadedMs = 0;
    std::int64_t finishedMs = 0;
    std::int64_t attempts = 0;  // verifications started
    // How its last check ended (RunEnding::cause); empty while none has ended. A waiting run
    // with a cause is being tried again.
    std::string cause;
    std::int64_t cpuMs = 0;  // processor time its checks have used
    // A keyed digest of the record's start state and input journal (server/RunApi.cpp): the same
    // game, whoever sends it. Empty for runs stored before there was one.
    std::string fingerprint;
    bool offline = false;  // sent without a run ticket: the game was offline as the run began
};

// How one check of a run ended.
struct RunEnding {
    bool accepted = false;
    std::int64_t score = 0;
    // For the player: why it was refused, or how the check went wrong.
    std::string reason;
    // "replay" (the replay refused it), "processor-limit", "time-limit" (cut off), "crashed",
    // "killed" (by a signal not ours: an out-of-memory kill, an operator), "out-of-memory",
    // "failed" (the verifier could not run); empty when accepted.
    std::string cause;
    std::int64_t cpuMs = 0;  // the check's processor time
};

// What a verifier asks the queue for (server/RunQueue.h holds the order).
struct RunClaim {
    std::int64_t nowMs = 0;
    std::int64_t leaseMs = 0;
    // A run this verifier could not check waits its retry pause for another verifier.
    std::string verifierId;
    QueuePolicy policy;
    bool quickLane = false;
};

// A player's place on a verified board.
struct BoardStanding {
    std::int64_t rank = 0;
    std::int64_t score = 0;
};

enum class CreateOutcome {
    kCreated,
    kEmailTaken,   // another account has this e-mail
    kIdTaken,      // another account or device already uses this id
    kPlayerLinked  // another account is already linked to this game-service player
};

// One node of a record. Paths are "" for the record's root and "/k1/k2" for the child "k2" of
// its child "k1" (keys never hold "/"). A map has no value of its own and exists only while it
// has children; a leaf holds its value as JSON text (an integer, a number or a text).
struct RecordNode {
    std::string path;
    std::int64_t order = 0;            // siblings are listed by increasing order
    std::optional<std::string> value;  // nullopt: a map
};

// What a node adds to its record's size: key, value (2 for a map's braces) and 4 bytes of
// quotes, colon and comma, close to the record's size as JSON text.
[[nodiscard]] std::int64_t NodeBytes(const RecordNode& node);

// One record's nodes during an edit, under the record's lock. Every call costs a few index
// lookups plus the nodes it returns or removes, never the whole record.
class RecordRows {
public:
    virtual ~RecordRows() = default;
    [[nodiscard]] virtual std::optional<RecordNode> Find(std::string_view path) = 0;
    // The node at `path` and everything below it, by increasing order (a node's order is below
    // its descendants'); empty when there is no such node.
    [[nodiscard]] virtual std::vector<RecordNode> Subtree(std::string_view path) = 0;
    [[nodiscard]] virtual bool HasChildren(std::string_view path) = 0;
    // Removes the node at `path` and everything below it.
    virtual void RemoveSubtree(std::string_view path) = 0;
    // Stores `node`, replacing the node at its path (whose descendants stay).
    virtual void Put(const RecordNode& node) = 0;
    // An order larger than any this record has handed out.
    [[nodiscard]] virtual std::int64_t NextOrder() = 0;
    // The sum of NodeBytes over the record's nodes, as the edit has left them so far.
    [[nodiscard]] virtual std::int64_t Bytes() const = 0;
};

// Runs inside the record's transaction; returns false when it changed nothing. An exception
// rolls every change back and propagates. Must not call the store.
using RecordEditor = std::function<bool(RecordRows& rows)>;

class Store {
public:
    virtual ~Store() = default;

    // Accounts. Ids are shared with devices: an id names exactly one owner of "users/<id>".
    [[nodiscard]] virtual CreateOutcome CreateAccount(const AccountRow& account,
                                                      std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::optional<AccountRow> FindAccountByEmail(
        std::string_view emailKey) = 0;
    [[nodiscard]] virtual std::optional<AccountRow> FindAccountById(std::string_view uid) = 0;
    [[nodiscard]] virtual std::optional<AccountRow> FindAccountByPlayer(
        std::string_view playerId) = 0;
    virtual void UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) = 0;
    // Links the game-service player to an account that has none; false (and nothing changes)
    // when the account is missing or already linked.
    [[nodiscard]] virtual bool LinkAccountPlayer(std::string_view uid,
                                                 std::string_view playerId) = 0;

    // Failed sign-ins, counted per throttle key (LoginThrottle.h: a normalised e-mail, with or
    // without an account, and a client address).
    [[nodiscard]] virtual LoginFailures GetLoginFailures(std::string_view key) = 0;
    virtual void RecordLoginFailure(std::string_view key, std::int64_t nowMs) = 0;
    virtual void ClearLoginFailures(std::string_view key) = 0;

    // Sessions, found by the digest of their token.
    virtual void CreateSession(const SessionRow& session) = 0;
    [[nodiscard]] virtual std::optional<SessionRow> FindSession(std::string_view tokenDigest) = 0;
    virtual void DeleteSession(std::string_view tokenDigest) = 0;

    // Devices. kIdTaken when an account or another device has the id.
    [[nodiscard]] virtual CreateOutcome CreateDevice(const DeviceRow& device,
                                                     std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::optional<DeviceRow> FindDevice(std::string_view deviceId) = 0;
    virtual void UpdateDeviceSecret(std::string_view deviceId, std::string_view secretDigest) = 0;

    // Game-service players. CreatePlayer gives kIdTaken when the id exists.
    [[nodiscard]] virtual CreateOutcome CreatePlayer(const PlayerRow& player,
                                                     std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::optional<PlayerRow> FindPlayer(std::string_view playerId) = 0;
    virtual void UpdatePlayerName(std::string_view playerId, std::string_view displayName) = 0;
    virtual void UpdatePlayerSecret(std::string_view playerId, std::string_view secretDigest) = 0;

    // One-time access codes. Consume removes the code and returns its player and expiry; a
    // second Consume of the same code finds nothing.
    virtual void CreateAccessCode(std::string_view codeDigest, std::string_view playerId,
                                  std::int64_t expiresAtMs) = 0;
    struct ConsumedCode {
        std::string playerId;
        std::int64_t expiresAtMs = 0;
    };
    [[nodiscard]] virtual std::optional<ConsumedCode> ConsumeAccessCode(
        std::string_view codeDigest) = 0;

    // The record tree: one record per owner, the value of "users/<owner>", kept as nodes.
    // ReadRecord gives the node at `path` and everything below it as Subtree does.
    [[nodiscard]] virtual std::vector<RecordNode> ReadRecord(std::string_view ownerId,
                                                             std::string_view path) = 0;
    // Read-modify-write under the record's lock; other edits of the same record wait.
    // (SQLite: BEGIN IMMEDIATE; PostgreSQL: the owner's row locked FOR UPDATE.)
    virtual void EditRecord(std::string_view ownerId, const RecordEditor& edit,
                            std::int64_t nowMs) = 0;

    // Leaderboards: the best score per player and board. A score that raises the best records
    // when it was reached; ties list the earlier achiever first.
    [[nodiscard]] virtual ScoreSubmission SubmitScore(std::string_view boardId,
                                                      std::string_view playerId, std::int64_t score,
                                                      std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::vector<ScoreEntry> TopScores(std::string_view boardId,
                                                            std::size_t limit) = 0;

    // Runs and their verified boards. AddRun stores a new pending run (ids are the caller's), or,
    // when the player already sent one with the same client key, leaves everything as it is;
    // either way it returns the stored run (`*created` says which). When another player already
    // sent a run of the same fingerprint, nothing is stored and that player's run is returned
    // (`*created` false): a copy of someone else's game is no run of one's own.
    [[nodiscard]] virtual RunRow AddRun(const RunRow& run, bool* created) = 0;
    // A player began a game online from the start state of `startDigest` (its run ticket was
    // handed out, server/RunApi.h); noting it again changes nothing.
    virtual void NoteRunStart(std::string_view startDigest, std::string_view playerId,
                              std::int64_t nowMs) = 0;
    // Whether a player other than `playerId` began a game online from that start state.
    [[nodiscard]] virtual bool StartedByAnother(std::string_view startDigest,
                                                std::string_view playerId) = 0;
    // Forgets the starts noted before `beforeMs`.
    virtual void PruneRunStarts(std::int64_t beforeMs) = 0;
    [[nodiscard]] virtual std::optional<RunRow> FindRun(std::string_view runId) = 0;
    // The player's latest runs, newest first, without their records.
    [[nodiscard]] virtual std::vector<RunRow> PlayerRuns(std::string_view playerId,
                                                         std::size_t limit) = 0;
    // Runs waiting or being verified, everyone's, and one player's.
    [[nodiscard]] virtual std::int64_t UnfinishedRuns() = 0;
    [[nodiscard]] virtual std::int64_t UnfinishedRuns(std::string_view playerId) = 0;
    // Hands a waiting run to a verifier, as RunQueue's PickLine orders the players' lines:
    // pending runs, those whose verifier's lease ran out (a process that died), and not those
    // this verifier could not check until their retry time. The claimed run becomes
    // kVerifying until nowMs + leaseMs; attempts + 1. Across processes each run goes to one
    // verifier at a time.
    [[nodiscard]] virtual std::optional<RunRow> ClaimRun(const RunClaim& claim) = 0;
    // Ends a claimed run. Accepted: its score goes on its board when it beats the player's best
    // there (an equal score keeps the earlier upload's place). Refused: the reason and cause
    // are kept. The check's processor time counts for its player. False (and nothing changes)
    // when the run is not being verified (finished by another process).
    virtual bool FinishRun(std::string_view runId, const RunEnding& ending, std::int64_t nowMs) = 0;
    // Puts a claimed run back to wait after a check that could not finish (ending.cause, its
    // reason and processor time are kept); `verifierId` may take it again only from
    // `retryAtMs` on.
    virtual void ReleaseRun(std::string_view runId, const RunEnding& ending,
                            std::string_view verifierId, std::int64_t retryAtMs,
                            std::int64_t nowMs) = 0;
    // A verified board: each player's best, best first; ties list the earlier upload first.
    // `limit` rows from the `offset`-th (0: the best), with the run of each score.
    [[nodiscard]] virtual std::vector<ScoreEntry> BoardTop(std::string_view board,
                                                           std::size_t offset,
                                                           std::size_t limit) = 0;
    // How many players a verified board ranks.
    [[nodiscard]] virtual std::int64_t BoardSize(std::string_view board) = 0;
    [[nodiscard]] virtual std::optional<BoardStanding> FindStanding(std::string_view board,
                                                                    std::string_view playerId) = 0;

    // Request rates and budgets (RateLimit.h), shared by every process on the same database:
    // milliseconds to wait before a call of `step` for `key` would be allowed, 0 when it is
    // allowed and counted now.
    [[nodiscard]] virtual std::int64_t TakeRate(std::string_view key, std::int64_t nowMs,
                                                const RateStep& step) = 0;

    // Removes sessions and access codes that expired before `expiredBeforeMs` and login
    // failures last seen before `failuresBeforeMs`.
    virtual void PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) = 0;

    // Returns when the database answers a trivial query; throws StoreError when it does not
    // (readiness: a server whose store does not answer should get no requests).
    virtual void CheckAvailable() = 0;
};

}  // namespace grubtide::server
