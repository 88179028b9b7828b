// A Store that times every call of another and counts its failures into Metrics: the store's
// latency and errors by operation, whatever the database behind it. The program wraps its store
// in one when it serves metrics; nothing else changes.
#pragma once

#include "Metrics.h"
#include "Store.h"

namespace grubtide::server {

// Decorator over another Store: the overrides pass their arguments on and give back the result or
// exception of the inner call. It adds no cache, retry or lock of its own. Metrics guards its own
// data, so whether calls may run in parallel depends on the wrapped store. A method added to Store
// needs an override here that goes through Timed, or it will neither reach the wrapped store nor
// be measured.
class MeteredStore final : public Store {
public:
    // Both must outlive this store.
    MeteredStore(Store& inner, Metrics& metrics) : inner_(inner), metrics_(metrics) {}

    // Times such as `nowMs` are the caller's and are only handed on. The clock used for measuring
    // is a separate one and does not reach the stored rows.
    [[nodiscard]] CreateOutcome CreateAccount(const AccountRow& account,
                                              std::int64_t nowMs) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountByEmail(std::string_view emailKey) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountById(std::string_view uid) override;
    [[nodiscard]] std::optional<AccountRow> FindAccountByPlayer(std::string_view playerId) override;
    void UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) override;
    [[nodiscard]] bool LinkAccountPlayer(std::string_view uid, std::string_view playerId) override;
    // Reads the count only; the delay that follows from it is worked out by RetryAfterMs, outside
    // the store.
    [[nodiscard]] LoginFailures GetLoginFailures(std::string_view key) override;
    void RecordLoginFailure(std::string_view key, std::int64_t nowMs) override;
    void ClearLoginFailures(std::string_view key) override;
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
    // The views in the arguments need to stay valid only until the call returns as far as this
    // class goes, since it keeps none of them.
    [[nodiscard]] std::vector<RecordNode> ReadRecord(std::string_view ownerId,
                                                     std::string_view path) override;
    void EditRecord(std::string_view ownerId, const RecordEditor& edit,
                    std::int64_t nowMs) override;
    [[nodiscard]] ScoreSubmission SubmitScore(std::string_view boardId, std::string_view playerId,
                                              std::int64_t score, std::int64_t nowMs) override;
    [[nodiscard]] std::vector<ScoreEntry> TopScores(std::string_view boardId,
                                                    std::size_t limit) override;
    // Has two results, the returned row and the flag behind `created`; both come from the inner
    // store.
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
    // The one override with a result that is not marked nodiscard, so a caller may ignore the bool
    // without a warning.
    bool FinishRun(std::string_view runId, const RunEnding& ending, std::int64_t nowMs) override;
    void ReleaseRun(std::string_view runId, const RunEnding& ending, std::string_view verifierId,
                    std::int64_t retryAtMs, std::int64_t nowMs) override;
    [[nodiscard]] std::vector<ScoreEntry> BoardTop(std::string_view board, std::size_t offset,
                                                   std::size_t limit) override;
    [[nodiscard]] std::int64_t BoardSize(std::string_view board) override;
    [[nodiscard]] std::optional<BoardStanding> FindStanding(std::string_view board,
                                                            std::string_view playerId) override;
    [[nodiscard]] std::int64_t TakeRate(std::string_view key, std::int64_t nowMs,
                                        const RateStep& limit) override;
    void PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) override;
    // Returns nothing, so a plain return is the good answer and trouble can only arrive as an
    // exception.
    void CheckAvailable() override;

private:
    // The decltype is not evaluated, so naming `call()` in the signature does not run it. The
    // store call happens once, in the body.
    template <typename Call>
    auto Timed(const char* operation, Call&& call) -> decltype(call());

    // Not owned. As a reference it cannot be pointed at another store later, so the wrapping is
    // fixed at construction.
    Store& inner_;
    // Also not owned. It is written to after a call succeeds or throws StoreError, from whichever
    // thread made the call.
    Metrics& metrics_;
};

}  // namespace grubtide::server
