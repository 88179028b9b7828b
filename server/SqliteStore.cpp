// Every SQL statement of the backend. Statements are prepared once per connection (see the
// kSql table) and always take their values as bound parameters.
#include "SqliteStore.h"

#include <array>

namespace grubtide::server {

namespace {

// 'GRTD': marks the file as ours so another program's database is never migrated.
constexpr std::int64_t kApplicationId = 0x47525444;

enum Sql : std::size_t {
    kBegin,
    kCommit,
    kRollback,
    kFindPrincipal,
    kInsertPrincipal,
    kFindAccountByEmail,
    kFindAccountById,
    kFindAccountByPlayer,
    kInsertAccount,
    kUpdatePasswordHash,
    kGetLoginFailures,
    kRecordLoginFailure,
    kClearLoginFailures,
    kInsertSession,
    kFindSession,
    kDeleteSession,
    kInsertDevice,
    kFindDevice,
    kFindPlayer,
    kInsertPlayer,
    kUpdatePlayerName,
    kInsertAccessCode,
    kConsumeAccessCode,
    kReadRecord,
    kWriteRecord,
    kEraseRecord,
    kFindScore,
    kNextScoreSequence,
    kWriteScore,
    kTopScores,
    kPruneSessions,
    kPruneAccessCodes,
    kPruneLoginFailures,
    kUserVersion,
    kApplicationIdQuery,
    kSqlCount
};

#define GRUBTIDE_ACCOUNT_COLUMNS \
    "SELECT uid, email_key, email, display_name, password_hash, game_player_id FROM accounts "

constexpr std::array<const char*, kSqlCount> kSql = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT kind FROM principals WHERE id = ?1",
    "INSERT INTO principals(id, kind, created_at) VALUES(?1, ?2, ?3)",
    GRUBTIDE_ACCOUNT_COLUMNS "WHERE email_key = ?1",
    GRUBTIDE_ACCOUNT_COLUMNS "WHERE uid = ?1",
    GRUBTIDE_ACCOUNT_COLUMNS "WHERE game_player_id = ?1",
    "INSERT INTO accounts(uid, email_key, email, display_name, password_hash, game_player_id, "
    "created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "UPDATE accounts SET password_hash = ?2 WHERE uid = ?1",
    "SELECT count, last_at FROM login_failures WHERE email_key = ?1",
    "INSERT INTO login_failures(email_key, count, last_at) VALUES(?1, 1, ?2) "
    "ON CONFLICT(email_key) DO UPDATE SET count = count + 1, last_at = excluded.last_at",
    "DELETE FROM login_failures WHERE email_key = ?1",
    "INSERT INTO sessions(token_digest, principal_id, kind, expires_at) VALUES(?1, ?2, ?3, ?4)",
    "SELECT token_digest, principal_id, kind, expires_at FROM sessions WHERE token_digest = ?1",
    "DELETE FROM sessions WHERE token_digest = ?1",
    "INSERT INTO devices(device_id, secret_digest, created_at) VALUES(?1, ?2, ?3)",
    "SELECT device_id, secret_digest FROM devices WHERE device_id = ?1",
    "SELECT player_id, secret_digest, display_name FROM players WHERE player_id = ?1",
    "INSERT INTO players(player_id, secret_digest, display_name, created_at) "
    "VALUES(?1, ?2, ?3, ?4)",
    "UPDATE players SET display_name = ?2 WHERE player_id = ?1",
    "INSERT INTO access_codes(code_digest, player_id, expires_at) VALUES(?1, ?2, ?3)",
    "DELETE FROM access_codes WHERE code_digest = ?1 RETURNING player_id, expires_at",
    "SELECT document FROM records WHERE owner_id = ?1",
    "INSERT INTO records(owner_id, document, updated_at) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(owner_id) DO UPDATE SET document = excluded.document, "
    "updated_at = excluded.updated_at",
    "DELETE FROM records WHERE owner_id = ?1",
    "SELECT score FROM scores WHERE board_id = ?1 AND player_id = ?2",
    "UPDATE counters SET value = value + 1 WHERE name = 'score_sequence' RETURNING value",
    "INSERT INTO scores(board_id, player_id, score, achieved_at, sequence) "
    "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(board_id, player_id) DO UPDATE SET "
    "score = excluded.score, achieved_at = excluded.achieved_at, sequence = excluded.sequence",
    "SELECT s.player_id, p.display_name, s.score FROM scores AS s "
    "JOIN players AS p ON p.player_id = s.player_id WHERE s.board_id = ?1 "
    "ORDER BY s.score DESC, s.sequence ASC LIMIT ?2",
    "DELETE FROM sessions WHERE expires_at < ?1",
    "DELETE FROM access_codes WHERE expires_at < ?1",
    "DELETE FROM login_failures WHERE last_at < ?1",
    "PRAGMA user_version",
    "PRAGMA application_id",
};

#undef GRUBTIDE_ACCOUNT_COLUMNS

// Schema steps: entry i brings a file from version i to version i + 1.
constexpr std::array<const char*, SqliteStore::kSchemaVersion> kMigrations = {
    "CREATE TABLE principals("
    "  id TEXT PRIMARY KEY, kind INTEGER NOT NULL, created_at INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE accounts("
    "  uid TEXT PRIMARY KEY REFERENCES principals(id), email_key TEXT UNIQUE, email TEXT,"
    "  display_name TEXT NOT NULL, password_hash TEXT, game_player_id TEXT UNIQUE,"
    "  created_at INTEGER NOT NULL);"
    "CREATE TABLE devices("
    "  device_id TEXT PRIMARY KEY REFERENCES principals(id), secret_digest TEXT NOT NULL,"
    "  created_at INTEGER NOT NULL);"
    "CREATE TABLE players("
    "  player_id TEXT PRIMARY KEY, secret_digest TEXT NOT NULL, display_name TEXT NOT NULL,"
    "  created_at INTEGER NOT NULL);"
    "CREATE TABLE sessions("
    "  token_digest TEXT PRIMARY KEY, principal_id TEXT NOT NULL, kind INTEGER NOT NULL,"
    "  expires_at INTEGER NOT NULL);"
    "CREATE INDEX sessions_by_expiry ON sessions(expires_at);"
    "CREATE TABLE access_codes("
    "  code_digest TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires_at INTEGER NOT NULL);"
    "CREATE TABLE login_failures("
    "  email_key TEXT PRIMARY KEY, count INTEGER NOT NULL, last_at INTEGER NOT NULL);"
    "CREATE TABLE records("
    "  owner_id TEXT PRIMARY KEY REFERENCES principals(id), document TEXT NOT NULL,"
    "  updated_at INTEGER NOT NULL);"
    "CREATE TABLE scores("
    "  board_id TEXT NOT NULL, player_id TEXT NOT NULL REFERENCES players(player_id),"
    "  score INTEGER NOT NULL, achieved_at INTEGER NOT NULL, sequence INTEGER NOT NULL,"
    "  PRIMARY KEY(board_id, player_id));"
    "CREATE INDEX scores_by_rank ON scores(board_id, score DESC, sequence ASC);"
    "CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO counters(name, value) VALUES('score_sequence', 0);",
};

Statement Use(SqliteConnection& connection, Sql sql) {
    return Statement(connection, connection.Prepared(sql, kSql[sql]));
}

// BEGIN IMMEDIATE takes the write lock at once, so a read-then-write inside cannot be raced.
class Transaction {
public:
    explicit Transaction(SqliteConnection& connection) : connection_(connection) {
        Use(connection_, kBegin).Run();
    }
    ~Transaction() {
        if (!committed_) {
            try {
                Use(connection_, kRollback).Run();
            } catch (const StoreError&) {
                // A failed rollback leaves SQLite to roll back on its own; nothing more to do.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit() {
        Use(connection_, kCommit).Run();
        committed_ = true;
    }

private:
    SqliteConnection& connection_;
    bool committed_ = false;
};

AccountRow ReadAccount(const Statement& row) {
    AccountRow account;
    account.uid = row.Text(0);
    account.emailKey = row.Text(1);
    account.email = row.Text(2);
    account.displayName = row.Text(3);
    account.passwordHash = row.Text(4);
    account.gamePlayerId = row.Text(5);
    return account;
}

std::optional<AccountRow> FindAccount(SqliteConnection& connection, Sql sql, std::string_view key) {
    Statement statement = Use(connection, sql);
    statement.Bind(1, key);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return ReadAccount(statement);
}

bool PrincipalExists(SqliteConnection& connection, std::string_view id) {
    Statement statement = Use(connection, kFindPrincipal);
    statement.Bind(1, id);
    return statement.Next();
}

void InsertPrincipal(SqliteConnection& connection, std::string_view id, PrincipalKind kind,
                     std::int64_t nowMs) {
    Use(connection, kInsertPrincipal)
        .Bind(1, id)
        .Bind(2, static_cast<std::int64_t>(kind))
        .Bind(3, nowMs)
        .Run();
}

}  // namespace

// A read connection borrowed from the pool for one call.
class SqliteStore::ReadLease {
public:
    explicit ReadLease(SqliteStore& store) : store_(store) {
        std::unique_lock lock(store_.poolMutex_);
        store_.poolAvailable_.wait(lock, [&] {
            return !store_.idleReaders_.empty() ||
                   store_.openReaders_ < store_.options_.readConnections;
        });
        if (!store_.idleReaders_.empty()) {
            connection_ = std::move(store_.idleReaders_.back());
            store_.idleReaders_.pop_back();
            return;
        }
        ++store_.openReaders_;
        lock.unlock();
        try {
            connection_ = store_.OpenReader();
        } catch (...) {
            const std::lock_guard relock(store_.poolMutex_);
            --store_.openReaders_;
            store_.poolAvailable_.notify_one();
            throw;
        }
    }
    ~ReadLease() {
        const std::lock_guard lock(store_.poolMutex_);
        store_.idleReaders_.push_back(std::move(connection_));
        store_.poolAvailable_.notify_one();
    }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    SqliteConnection& operator*() { return *connection_; }

private:
    SqliteStore& store_;
    std::unique_ptr<SqliteConnection> connection_;
};

// The write connection, held for one call; writes in this process run one at a time.
class SqliteStore::WriteLease {
public:
    explicit WriteLease(SqliteStore& store)
        : lock_(store.writeMutex_), connection_(*store.writer_) {}
    SqliteConnection& operator*() { return connection_; }

private:
    std::lock_guard<std::mutex> lock_;
    SqliteConnection& connection_;
};

SqliteStore::SqliteStore(const std::filesystem::path& path, SqliteStoreOptions options)
    : path_(path), options_(options) {
    if (options_.readConnections == 0) {
        options_.readConnections = 1;
    }
    writer_ = std::make_unique<SqliteConnection>(path_, options_.busyTimeoutMs);
    // WAL lets readers go on while one writer commits; FULL syncs the log on every commit so an
    // acknowledged write survives power loss, not only a process crash.
    writer_->Execute("PRAGMA journal_mode=WAL");
    writer_->Execute("PRAGMA synchronous=FULL");
    writer_->Execute("PRAGMA foreign_keys=ON");
    Migrate();
}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteConnection> SqliteStore::OpenReader() {
    auto connection = std::make_unique<SqliteConnection>(path_, options_.busyTimeoutMs);
    connection->Execute("PRAGMA query_only=1");
    return connection;
}

void SqliteStore::Migrate() {
    SqliteConnection& connection = *writer_;
    Transaction transaction(connection);
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    {
        Statement statement = Use(connection, kApplicationIdQuery);
        applicationId = statement.Next() ? statement.Int(0) : 0;
    }
    {
        Statement statement = Use(connection, kUserVersion);
        version = statement.Next() ? statement.Int(0) : 0;
    }
    if (applicationId != 0 && applicationId != kApplicationId) {
        throw StoreError(path_.string() + " is not a Grubtide database");
    }
    if (version > kSchemaVersion) {
        throw StoreError(path_.string() + " has schema version " + std::to_string(version) +
                         ", newer than this server understands (" + std::to_string(kSchemaVersion) +
                         ")");
    }
    if (version == kSchemaVersion) {
        return;  // nothing to change: the destructor ends the transaction
    }
    for (std::int64_t step = version; step < kSchemaVersion; ++step) {
        connection.Execute(kMigrations[static_cast<std::size_t>(step)]);
    }
    // Pragmas take no bound parameters; both values are compile-time constants.
    connection.Execute(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    connection.Execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    transaction.Commit();
}

CreateOutcome SqliteStore::CreateAccount(const AccountRow& account, std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    if (!account.emailKey.empty() &&
        FindAccount(connection, kFindAccountByEmail, account.emailKey)) {
        return CreateOutcome::kEmailTaken;
    }
    if (!account.gamePlayerId.empty() &&
        FindAccount(connection, kFindAccountByPlayer, account.gamePlayerId)) {
        return CreateOutcome::kPlayerLinked;
    }
    if (PrincipalExists(connection, account.uid)) {
        return CreateOutcome::kIdTaken;
    }
    InsertPrincipal(connection, account.uid, PrincipalKind::kAccount, nowMs);
    Use(connection, kInsertAccount)
        .Bind(1, account.uid)
        .BindOrNull(2, account.emailKey)
        .BindOrNull(3, account.email)
        .Bind(4, account.displayName)
        .BindOrNull(5, account.passwordHash)
        .BindOrNull(6, account.gamePlayerId)
        .Bind(7, nowMs)
        .Run();
    transaction.Commit();
    return CreateOutcome::kCreated;
}

std::optional<AccountRow> SqliteStore::FindAccountByEmail(std::string_view emailKey) {
    ReadLease lease(*this);
    return FindAccount(*lease, kFindAccountByEmail, emailKey);
}

std::optional<AccountRow> SqliteStore::FindAccountById(std::string_view uid) {
    ReadLease lease(*this);
    return FindAccount(*lease, kFindAccountById, uid);
}

std::optional<AccountRow> SqliteStore::FindAccountByPlayer(std::string_view playerId) {
    ReadLease lease(*this);
    return FindAccount(*lease, kFindAccountByPlayer, playerId);
}

void SqliteStore::UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) {
    WriteLease lease(*this);
    Use(*lease, kUpdatePasswordHash).Bind(1, uid).Bind(2, passwordHash).Run();
}

LoginFailures SqliteStore::GetLoginFailures(std::string_view emailKey) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kGetLoginFailures);
    statement.Bind(1, emailKey);
    if (!statement.Next()) {
        return {};
    }
    return {statement.Int(0), statement.Int(1)};
}

void SqliteStore::RecordLoginFailure(std::string_view emailKey, std::int64_t nowMs) {
    WriteLease lease(*this);
    Use(*lease, kRecordLoginFailure).Bind(1, emailKey).Bind(2, nowMs).Run();
}

void SqliteStore::ClearLoginFailures(std::string_view emailKey) {
    WriteLease lease(*this);
    Use(*lease, kClearLoginFailures).Bind(1, emailKey).Run();
}

void SqliteStore::CreateSession(const SessionRow& session) {
    WriteLease lease(*this);
    Use(*lease, kInsertSession)
        .Bind(1, session.tokenDigest)
        .Bind(2, session.principalId)
        .Bind(3, static_cast<std::int64_t>(session.kind))
        .Bind(4, session.expiresAtMs)
        .Run();
}

std::optional<SessionRow> SqliteStore::FindSession(std::string_view tokenDigest) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kFindSession);
    statement.Bind(1, tokenDigest);
    if (!statement.Next()) {
        return std::nullopt;
    }
    SessionRow session;
    session.tokenDigest = statement.Text(0);
    session.principalId = statement.Text(1);
    session.kind = static_cast<PrincipalKind>(statement.Int(2));
    session.expiresAtMs = statement.Int(3);
    return session;
}

void SqliteStore::DeleteSession(std::string_view tokenDigest) {
    WriteLease lease(*this);
    Use(*lease, kDeleteSession).Bind(1, tokenDigest).Run();
}

CreateOutcome SqliteStore::CreateDevice(const DeviceRow& device, std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    if (PrincipalExists(connection, device.deviceId)) {
        return CreateOutcome::kIdTaken;
    }
    InsertPrincipal(connection, device.deviceId, PrincipalKind::kDevice, nowMs);
    Use(connection, kInsertDevice)
        .Bind(1, device.deviceId)
        .Bind(2, device.secretDigest)
        .Bind(3, nowMs)
        .Run();
    transaction.Commit();
    return CreateOutcome::kCreated;
}

std::optional<DeviceRow> SqliteStore::FindDevice(std::string_view deviceId) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kFindDevice);
    statement.Bind(1, deviceId);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return DeviceRow{statement.Text(0), statement.Text(1)};
}

CreateOutcome SqliteStore::CreatePlayer(const PlayerRow& player, std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    {
        Statement existing = Use(connection, kFindPlayer);
        existing.Bind(1, player.playerId);
        if (existing.Next()) {
            return CreateOutcome::kIdTaken;
        }
    }
    Use(connection, kInsertPlayer)
        .Bind(1, player.playerId)
        .Bind(2, player.secretDigest)
        .Bind(3, player.displayName)
        .Bind(4, nowMs)
        .Run();
    transaction.Commit();
    return CreateOutcome::kCreated;
}

std::optional<PlayerRow> SqliteStore::FindPlayer(std::string_view playerId) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kFindPlayer);
    statement.Bind(1, playerId);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return PlayerRow{statement.Text(0), statement.Text(1), statement.Text(2)};
}

void SqliteStore::UpdatePlayerName(std::string_view playerId, std::string_view displayName) {
    WriteLease lease(*this);
    Use(*lease, kUpdatePlayerName).Bind(1, playerId).Bind(2, displayName).Run();
}

void SqliteStore::CreateAccessCode(std::string_view codeDigest, std::string_view playerId,
                                   std::int64_t expiresAtMs) {
    WriteLease lease(*this);
    Use(*lease, kInsertAccessCode).Bind(1, codeDigest).Bind(2, playerId).Bind(3, expiresAtMs).Run();
}

std::optional<Store::ConsumedCode> SqliteStore::ConsumeAccessCode(std::string_view codeDigest) {
    WriteLease lease(*this);
    // One DELETE ... RETURNING: finding and spending the code cannot be split by a second use.
    Statement statement = Use(*lease, kConsumeAccessCode);
    statement.Bind(1, codeDigest);
    if (!statement.Next()) {
        return std::nullopt;
    }
    ConsumedCode code{statement.Text(0), statement.Int(1)};
    statement.Run();
    return code;
}

std::optional<std::string> SqliteStore::ReadRecord(std::string_view ownerId) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kReadRecord);
    statement.Bind(1, ownerId);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return statement.Text(0);
}

void SqliteStore::EditRecord(std::string_view ownerId, const RecordEditor& edit,
                             std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    std::optional<std::string> document;
    {
        Statement statement = Use(connection, kReadRecord);
        statement.Bind(1, ownerId);
        if (statement.Next()) {
            document = statement.Text(0);
        }
    }
    switch (edit(document)) {
        case RecordChange::kKeep:
            return;
        case RecordChange::kWrite:
            if (!document) {
                throw StoreError("record edit asked to write but left no document");
            }
            Use(connection, kWriteRecord).Bind(1, ownerId).Bind(2, *document).Bind(3, nowMs).Run();
            break;
        case RecordChange::kErase:
            Use(connection, kEraseRecord).Bind(1, ownerId).Run();
            break;
    }
    transaction.Commit();
}

ScoreSubmission SqliteStore::SubmitScore(std::string_view boardId, std::string_view playerId,
                                         std::int64_t score, std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    {
        Statement existing = Use(connection, kFindScore);
        existing.Bind(1, boardId).Bind(2, playerId);
        if (existing.Next() && existing.Int(0) >= score) {
            return {existing.Int(0), false};
        }
    }
    std::int64_t sequence = 0;
    {
        Statement next = Use(connection, kNextScoreSequence);
        if (!next.Next()) {
            throw StoreError("score sequence counter is missing");
        }
        sequence = next.Int(0);
        next.Run();
    }
    Use(connection, kWriteScore)
        .Bind(1, boardId)
        .Bind(2, playerId)
        .Bind(3, score)
        .Bind(4, nowMs)
        .Bind(5, sequence)
        .Run();
    transaction.Commit();
    return {score, true};
}

std::vector<ScoreEntry> SqliteStore::TopScores(std::string_view boardId, std::size_t limit) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kTopScores);
    statement.Bind(1, boardId).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<ScoreEntry> entries;
    while (statement.Next()) {
        entries.push_back({statement.Text(0), statement.Text(1), statement.Int(2)});
    }
    return entries;
}

void SqliteStore::PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    Use(connection, kPruneSessions).Bind(1, expiredBeforeMs).Run();
    Use(connection, kPruneAccessCodes).Bind(1, expiredBeforeMs).Run();
    Use(connection, kPruneLoginFailures).Bind(1, failuresBeforeMs).Run();
    transaction.Commit();
}

}  // namespace grubtide::server
