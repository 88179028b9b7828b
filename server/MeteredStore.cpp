/*
 * Forwards store calls to the wrapped store and reports how long each took and whether it threw
 * StoreError. The methods share one path: they wrap the inner call in a lambda and hand it to
 * Timed with an operation name, which becomes a metric label. Results and exceptions reach the
 * caller as the inner store gave them. Metrics is told only after the inner call has ended, so its
 * lock is not held while the database works.
 */
#include "MeteredStore.h"

#include <chrono>
#include <type_traits>

namespace grubtide::server {

// Runs `call` once between two clock readings and returns what it returned. The template is
// defined here and not in the header, which works because the methods using it are all in this
// file. Keep `operation` to a fixed set of names, since each new one starts another series in
// Metrics.
template <typename Call>
auto MeteredStore::Timed(const char* operation, Call&& call) -> decltype(call()) {
    // The steady clock does not jump when the system time is set, so a duration cannot come out
    // negative.
    const auto start = std::chrono::steady_clock::now();
    // A lambda, so that the end time is taken when the call has finished or thrown, not here.
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    try {
        // A void result cannot be held in a variable, so that case needs its own branch.
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            metrics_.StoreCall(operation, seconds(), false);
        } else {
            // The result is kept so that the time can be reported before returning. A value that
            // means "no", such as an empty optional or a refused create, still counts as a
            // successful call.
            auto result = call();
            metrics_.StoreCall(operation, seconds(), false);
            return result;
        }
    } catch (const StoreError&) {
        // A failed call is timed as well, so slow timeouts show up in the latency figures.
        // Exceptions of other types pass through without being recorded.
        metrics_.StoreCall(operation, seconds(), true);
        // Rethrows the same exception object, so callers can handle it as if they used the inner
        // store directly.
        throw;
    }
}

// The pattern for the methods below: the lambda captures by reference, which is fine because Timed
// runs it before returning and does not keep it.
CreateOutcome MeteredStore::CreateAccount(const AccountRow& account, std::int64_t nowMs) {
    return Timed("CreateAccount", [&] { return inner_.CreateAccount(account, nowMs); });
}

std::optional<AccountRow> MeteredStore::FindAccountByEmail(std::string_view emailKey) {
    return Timed("FindAccountByEmail", [&] { return inner_.FindAccountByEmail(emailKey); });
}

std::optional<AccountRow> MeteredStore::FindAccountById(std::string_view uid) {
    return Timed("FindAccountById", [&] { return inner_.FindAccountById(uid); });
}

std::optional<AccountRow> MeteredStore::FindAccountByPlayer(std::string_view playerId) {
    return Timed("FindAccountByPlayer", [&] { return inner_.FindAccountByPlayer(playerId); });
}

// Timed's result type follows the lambda's; returning a void expression makes it void, so the
// first branch of Timed is taken.
void MeteredStore::UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) {
    Timed("UpdatePasswordHash", [&] { return inner_.UpdatePasswordHash(uid, passwordHash); });
}

bool MeteredStore::LinkAccountPlayer(std::string_view uid, std::string_view playerId) {
    return Timed("LinkAccountPlayer", [&] { return inner_.LinkAccountPlayer(uid, playerId); });
}

LoginFailures MeteredStore::GetLoginFailures(std::string_view key) {
    return Timed("GetLoginFailures", [&] { return inner_.GetLoginFailures(key); });
}

void MeteredStore::RecordLoginFailure(std::string_view key, std::int64_t nowMs) {
    Timed("RecordLoginFailure", [&] { return inner_.RecordLoginFailure(key, nowMs); });
}

void MeteredStore::ClearLoginFailures(std::string_view key) {
    Timed("ClearLoginFailures", [&] { return inner_.ClearLoginFailures(key); });
}

void MeteredStore::CreateSession(const SessionRow& session) {
    Timed("CreateSession", [&] { return inner_.CreateSession(session); });
}

std::optional<SessionRow> MeteredStore::FindSession(std::string_view tokenDigest) {
    return Timed("FindSession", [&] { return inner_.FindSession(tokenDigest); });
}

void MeteredStore::DeleteSession(std::string_view tokenDigest) {
    Timed("DeleteSession", [&] { return inner_.DeleteSession(tokenDigest); });
}

CreateOutcome MeteredStore::CreateDevice(const DeviceRow& device, std::int64_t nowMs) {
    return Timed("CreateDevice", [&] { return inner_.CreateDevice(device, nowMs); });
}

std::optional<DeviceRow> MeteredStore::FindDevice(std::string_view deviceId) {
    return Timed("FindDevice", [&] { return inner_.FindDevice(deviceId); });
}

void MeteredStore::UpdateDeviceSecret(std::string_view deviceId, std::string_view secretDigest) {
    Timed("UpdateDeviceSecret", [&] { return inner_.UpdateDeviceSecret(deviceId, secretDigest); });
}

CreateOutcome MeteredStore::CreatePlayer(const PlayerRow& player, std::int64_t nowMs) {
    return Timed("CreatePlayer", [&] { return inner_.CreatePlayer(player, nowMs); });
}

std::optional<PlayerRow> MeteredStore::FindPlayer(std::string_view playerId) {
    return Timed("FindPlayer", [&] { return inner_.FindPlayer(playerId); });
}

void MeteredStore::UpdatePlayerName(std::string_view playerId, std::string_view displayName) {
    Timed("UpdatePlayerName", [&] { return inner_.UpdatePlayerName(playerId, displayName); });
}

void MeteredStore::UpdatePlayerSecret(std::string_view playerId, std::string_view secretDigest) {
    Timed("UpdatePlayerSecret", [&] { return inner_.UpdatePlayerSecret(playerId, secretDigest); });
}

void MeteredStore::CreateAccessCode(std::string_view codeDigest, std::string_view playerId,
                                    std::int64_t expiresAtMs) {
    Timed("CreateAccessCode",
          [&] { return inner_.CreateAccessCode(codeDigest, playerId, expiresAtMs); });
}

// The return type stands before the class scope begins, so the nested type has to be named through
// Store.
std::optional<Store::ConsumedCode> MeteredStore::ConsumeAccessCode(std::string_view codeDigest) {
    return Timed("ConsumeAccessCode", [&] { return inner_.ConsumeAccessCode(codeDigest); });
}

std::vector<RecordNode> MeteredStore::ReadRecord(std::string_view ownerId, std::string_view path) {
    return Timed("ReadRecord", [&] { return inner_.ReadRecord(ownerId, path); });
}

// The editor is handed on by reference. Whatever time the inner store spends running it is part of
// the measured duration, so a slow editor looks like a slow store.
void MeteredStore::EditRecord(std::string_view ownerId, const RecordEditor& edit,
                              std::int64_t nowMs) {
    Timed("EditRecord", [&] { return inner_.EditRecord(ownerId, edit, nowMs); });
}

ScoreSubmission MeteredStore::SubmitScore(std::string_view boardId, std::string_view playerId,
                                          std::int64_t score, std::int64_t nowMs) {
    return Timed("SubmitScore",
                 [&] { return inner_.SubmitScore(boardId, playerId, score, nowMs); });
}

std::vector<ScoreEntry> MeteredStore::TopScores(std::string_view boardId, std::size_t limit) {
    return Timed("TopScores", [&] { return inner_.TopScores(boardId, limit); });
}

// `created` goes through untouched; whether and when it is written is up to the inner store.
RunRow MeteredStore::AddRun(const RunRow& run, bool* created) {
    return Timed("AddRun", [&] { return inner_.AddRun(run, created); });
}

void MeteredStore::NoteRunStart(std::string_view startDigest, std::string_view playerId,
                                std::int64_t nowMs) {
    Timed("NoteRunStart", [&] { inner_.NoteRunStart(startDigest, playerId, nowMs); });
}

bool MeteredStore::StartedByAnother(std::string_view startDigest, std::string_view playerId) {
    return Timed("StartedByAnother",
                 [&] { return inner_.StartedByAnother(startDigest, playerId); });
}

void MeteredStore::PruneRunStarts(std::int64_t beforeMs) {
    Timed("PruneRunStarts", [&] { inner_.PruneRunStarts(beforeMs); });
}

std::optional<RunRow> MeteredStore::FindRun(std::string_view runId) {
    return Timed("FindRun", [&] { return inner_.FindRun(runId); });
}

std::vector<RunRow> MeteredStore::PlayerRuns(std::string_view playerId, std::size_t limit) {
    return Timed("PlayerRuns", [&] { return inner_.PlayerRuns(playerId, limit); });
}

// Uses the same operation name as the overload for one player, so the two share a single latency
// series and error count.
std::int64_t MeteredStore::UnfinishedRuns() {
    return Timed("UnfinishedRuns", [&] { return inner_.UnfinishedRuns(); });
}

std::int64_t MeteredStore::UnfinishedRuns(std::string_view playerId) {
    return Timed("UnfinishedRuns", [&] { return inner_.UnfinishedRuns(playerId); });
}

std::optional<RunRow> MeteredStore::ClaimRun(const RunClaim& claim) {
    return Timed("ClaimRun", [&] { return inner_.ClaimRun(claim); });
}

bool MeteredStore::FinishRun(std::string_view runId, const RunEnding& ending, std::int64_t nowMs) {
    return Timed("FinishRun", [&] { return inner_.FinishRun(runId, ending, nowMs); });
}

// Several values are passed on in a row, two of them 64-bit times; swapping `retryAtMs` and
// `nowMs` would compile without complaint.
void MeteredStore::ReleaseRun(std::string_view runId, const RunEnding& ending,
                              std::string_view verifierId, std::int64_t retryAtMs,
                              std::int64_t nowMs) {
    Timed("ReleaseRun",
          [&] { return inner_.ReleaseRun(runId, ending, verifierId, retryAtMs, nowMs); });
}

std::vector<ScoreEntry> MeteredStore::BoardTop(std::string_view board, std::size_t offset,
                                               std::size_t limit) {
    return Timed("BoardTop", [&] { return inner_.BoardTop(board, offset, limit); });
}

std::int64_t MeteredStore::BoardSize(std::string_view board) {
    return Timed("BoardSize", [&] { return inner_.BoardSize(board); });
}

std::optional<BoardStanding> MeteredStore::FindStanding(std::string_view board,
                                                        std::string_view playerId) {
    return Timed("FindStanding", [&] { return inner_.FindStanding(board, playerId); });
}

// The returned number is passed on as it is. A refusal by the rate limit is an ordinary result
// here, not a store error.
std::int64_t MeteredStore::TakeRate(std::string_view key, std::int64_t nowMs,
                                    const RateStep& limit) {
    return Timed("TakeRate", [&] { return inner_.TakeRate(key, nowMs, limit); });
}

// The cutoffs come from the caller; this layer works out no ages itself.
void MeteredStore::PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) {
    Timed("PruneExpired", [&] { return inner_.PruneExpired(expiredBeforeMs, failuresBeforeMs); });
}

// Counted like other operations: when the check throws StoreError, the error total for
// "CheckAvailable" rises and the caller still gets the exception.
void MeteredStore::CheckAvailable() {
    Timed("CheckAvailable", [&] { return inner_.CheckAvailable(); });
}
}  // namespace grubtide::server
