// The Store on PostgreSQL (libpq), for several server processes sharing one database: every
// piece of shared state (sessions, login failures, access codes, rate limits, records,
// leaderboards) lives in the database, none in a process. All SQL of this store is in
// PgStore.cpp, prepared once per connection, with every value a bound parameter.
//
// Each call borrows a connection from a small pool. A connection that fails (the server went
// away, a network error) throws StoreError, so the request gets 503, and is opened again by a
// later call: once PostgreSQL is back, requests succeed again without a restart. A database
// that hangs (a stopped process, a stalled disk, a partition) costs each call at most its
// timeout (PgStoreOptions), and once one call has timed out the others fail at once while one
// at a time checks whether it answers again; TCP keepalives drop connections to a peer that is
// gone. A write whose call timed out may still commit once the database wakes. Commits wait
// for PostgreSQL's write-ahead log (synchronous_commit stays on), so an acknowledged write
// survives a crash of the database server too.
//
// The schema carries a version (table grubtide_schema): an older one is migrated at start
// under an advisory lock, so processes starting together migrate once; a newer one is refused.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Store.h"

namespace grubtide::server {

struct PgStoreOptions {
    std::size_t connections = 10;  // pool size: the server's workers plus its password workers
    // How long one call may take, waiting for a pooled connection, connecting and every
    // statement included; past it the call throws StoreError. PostgreSQL cancels a statement
    // that runs longer on its side too (statement_timeout).
    unsigned callTimeoutMs = 2000;
};

class PgStore final : public Store {
public:
    static constexpr int kSchemaVersion = 4;

    // `conninfo` is a libpq connection string or URI ("postgresql://user@host/db",
    // "host=/run/postgresql dbname=grubtide"). Connects once and brings the schema up to date.
    // Throws StoreError when the database cannot be reached or has a newer schema.
    explicit PgStore(std::string conninfo, PgStoreOptions options = {});
    ~PgStore() override;

    [[nodiscard]] CreateOutcome CreateAccount(const AccountRow& account,
                                              std::int64_t nowMs) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountByEmail(std::string_view emailKey) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountById(std::string_view uid) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountByPlayer(std::string_view playerId) override;
    void UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) override;
    [[nodiscard]] bool LinkAccountPlayer(std::string_view uid, std::string_view playerId) override;

    [[nodiscard]] LoginFailures GetLoginFailures(std::string_view emailKey) override;
    void RecordLoginFailure(std::string_view emailKey, std::int64_t nowMs) override;
    void ClearLoginFailures(std::string_view emailKey) override;

    void CreateSession(const SessionRow& session) override;
    [[nodiscard]] std::optional<SessionRow> FindSession(std::string_view tokenDigest) override;
    void DeleteSession(std::string_view tokenDigest) override;

    [[nodiscard]] CreateOutcome CreateDevice(const DeviceRow& device, std::int64_t nowMs) override;
    [[nodiscard]] std::optional<DeviceRow> FindDevice(std::string_view deviceId) override;
    void UpdateDeviceSecret(std::string_view deviceId, std::string_view secretDigest) override;

    [[nodiscard]] CreateOutcome CreatePlayer(const PlayerRow& player, std::int64_t nowMs) override;
    [[nodiscard]] std::optional<PlayerRow> FindPlayer(std::string_view playerId) override;
    void UpdatePlayerName(std::string_view playerId, std::string_view displayName) override;
    void UpdatePlayerSecret(std::string_view playerId, std::string_view secretDigest) override;

    void CreateAccessCode(std::string_view codeDigest, std::string_view playerId,
                          std::int64_t expiresAtMs) override;
    [[nodiscard]] std::optional<ConsumedCode> ConsumeAccessCode(
        std::string_view codeDigest) override;

    [[nodiscard]] std::vector<RecordNode> ReadRecord(std::string_view ownerId,
                                                     std::string_view path) override;
    void EditRecord(std::string_view ownerId, const RecordEditor& edit,
                    std::int64_t nowMs) override;

    [[nodiscard]] ScoreSubmission SubmitScore(std::string_view boardId, std::string_view playerId,
                                              std::int64_t score, std::int64_t nowMs) override;
    [[nodiscard]] std::vector<ScoreEntry> TopScores(std::string_view boardId,
                                                    std::size_t limit) override;

    [[nodiscard]] RunRow AddRun(const RunRow& run, bool* created) override;
    void NoteRunStart(std::string_view startDigest, std::string_view playerId,
                      std::int64_t nowMs) override;
    [[nodiscard]] bool StartedByAnother(std::string_view startDigest,
                                        std::string_view playerId) override;
    void PruneRunStarts(std::int64_t beforeMs) override;
    [[nodiscard]] std::optional<RunRow> FindRun(std::string_view runId) override;
    [[nodiscard]] std::vector<RunRow> PlayerRuns(std::string_view playerId,
                                                 std::size_t limit) override;
    [[nodiscard]] std::int64_t UnfinishedRuns() override;
    [[nodiscard]] std::int64_t UnfinishedRuns(std::string_view playerId) override;
    [[nodiscard]] std::optional<RunRow> ClaimRun(const RunClaim& claim) override;
    bool FinishRun(std::string_view runId, const RunEnding& ending, std::int64_t nowMs) override;
    void ReleaseRun(std::string_view runId, const RunEnding& ending, std::string_view verifierId,
                    std::int64_t retryAtMs, std::int64_t nowMs) override;
    [[nodiscard]] std::vector<ScoreEntry> BoardTop(std::string_view board, std::size_t offset,
                                                   std::size_t limit) override;
    [[nodiscard]] std::int64_t BoardSize(std::string_view board) override;
    [[nodiscard]] std::optional<BoardStanding> FindStanding(std::string_view board,
                                                            std::string_view playerId) override;
    [[nodiscard]] std::int64_t TakeRate(std::string_view key, std::int64_t nowMs,
                                        const RateStep& step) override;

    void PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) override;

    void CheckAvailable() override;

    class Connection;  // one libpq connection with its prepared statements; internal

private:
    class Lease;

    void Migrate();

    std::string conninfo_;
    PgStoreOptions options_;
    std::mutex poolMutex_;
    std::condition_variable poolAvailable_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;
    bool unanswered_ = false;  // a call timed out, and none has had an answer since
    bool probing_ = false;     // one call is checking whether the database answers again
};

}  // namespace grubtide::server
