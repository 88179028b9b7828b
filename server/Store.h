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
    std::string displayName;
    std::int64_t score = 0;
};

struct ScoreSubmission {
    std::int64_t best = 0;  // the player's best after the call
    bool improved = false;  // true when this score raised it (or was the first)
};

enum class CreateOutcome {
    kCreated,
    kEmailTaken,   // another account has this e-mail
    kIdTaken,      // another account or device already uses this id
    kPlayerLinked  // another account is already linked to this game-service player
};

// How an edit leaves a record.
enum class RecordChange { kKeep, kWrite, kErase };

// Called inside the record's transaction with the stored JSON text (nullopt when there is no
// record); may change the text and says what to do with it. Must not call the store.
using RecordEditor = std::function<RecordChange(std::optional<std::string>& document)>;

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

    // Failed sign-ins, counted per normalised e-mail (also for addresses without an account).
    [[nodiscard]] virtual LoginFailures GetLoginFailures(std::string_view emailKey) = 0;
    virtual void RecordLoginFailure(std::string_view emailKey, std::int64_t nowMs) = 0;
    virtual void ClearLoginFailures(std::string_view emailKey) = 0;

    // Sessions, found by the digest of their token.
    virtual void CreateSession(const SessionRow& session) = 0;
    [[nodiscard]] virtual std::optional<SessionRow> FindSession(std::string_view tokenDigest) = 0;
    virtual void DeleteSession(std::string_view tokenDigest) = 0;

    // Devices. kIdTaken when an account or another device has the id.
    [[nodiscard]] virtual CreateOutcome CreateDevice(const DeviceRow& device,
                                                     std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::optional<DeviceRow> FindDevice(std::string_view deviceId) = 0;

    // Game-service players. CreatePlayer gives kIdTaken when the id exists.
    [[nodiscard]] virtual CreateOutcome CreatePlayer(const PlayerRow& player,
                                                     std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::optional<PlayerRow> FindPlayer(std::string_view playerId) = 0;
    virtual void UpdatePlayerName(std::string_view playerId, std::string_view displayName) = 0;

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

    // The record tree: one JSON document per owner, the value of "users/<owner>".
    [[nodiscard]] virtual std::optional<std::string> ReadRecord(std::string_view ownerId) = 0;
    // Read-modify-write under the record's lock; other edits of the same record wait. An
    // exception from `edit` rolls the edit back and propagates. (SQLite: BEGIN IMMEDIATE. A
    // server database would lock the owner's row, e.g. SELECT ... FOR UPDATE.)
    virtual void EditRecord(std::string_view ownerId, const RecordEditor& edit,
                            std::int64_t nowMs) = 0;

    // Leaderboards: the best score per player and board. A score that raises the best records
    // when it was reached; ties list the earlier achiever first.
    [[nodiscard]] virtual ScoreSubmission SubmitScore(std::string_view boardId,
                                                      std::string_view playerId, std::int64_t score,
                                                      std::int64_t nowMs) = 0;
    [[nodiscard]] virtual std::vector<ScoreEntry> TopScores(std::string_view boardId,
                                                            std::size_t limit) = 0;

    // Removes sessions and access codes that expired before `expiredBeforeMs` and login
    // failures last seen before `failuresBeforeMs`.
    virtual void PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) = 0;
};

}  // namespace grubtide::server
