// The default Store: one SQLite file in WAL mode with synchronous=FULL, so an acknowledged write
// survives a crash or power loss. All SQL of the backend lives in SqliteStore.cpp, as prepared,
// parameterised statements.
//
// Writes go through one connection, one at a time (a mutex in this process, SQLite's lock with a
// busy timeout against other processes); reads use a small pool of read-only connections and
// never wait for writers. The schema carries a version (PRAGMA user_version): an older file is
// migrated on open, a newer one is refused.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "SqliteDatabase.h"
#include "Store.h"

namespace grubtide::server {

struct SqliteStoreOptions {
    int busyTimeoutMs = 5000;         // wait for another process's lock before failing
    std::size_t readConnections = 8;  // pool size for reads
};

class SqliteStore final : public Store {
public:
    static constexpr int kSchemaVersion = 5;

    // Opens or creates the file and brings its schema up to date. Throws StoreError when the
    // file cannot be opened, is not a Grubtide database, or has a newer schema.
    explicit SqliteStore(const std::filesystem::path& path, SqliteStoreOptions options = {});
    ~SqliteStore() override;

    [[nodiscard]] CreateOutcome CreateAccount(const AccountRow& account,
                                              std::int64_t nowMs) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountByEmail(std::string_view emailKey) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountById(std::string_view uid) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountByPlayer(std::string_view playerId) override;
    [[nodiscard]] bool LinkAccountPlayer(std::string_view uid, std::string_view playerId) override;
    void UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) override;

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

    // Rates are kept in this process's memory: one SQLite file serves one server process.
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

private:
    class ReadLease;
    class WriteLease;

    void Migrate();
    [[nodiscard]] std::unique_ptr<SqliteConnection> OpenReader();

    std::filesystem::path path_;
    SqliteStoreOptions options_;

    std::mutex writeMutex_;
    std::unique_ptr<SqliteConnection> writer_;

    std::mutex poolMutex_;
    std::condition_variable poolAvailable_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
    std::size_t openReaders_ = 0;

    LocalRateLimits rates_;
};

}  // namespace grubtide::server
