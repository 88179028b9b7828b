// Every SQL statement of the backend. Statements are prepared once per connection (see the
// kSql table) and always take their values as bound parameters.
#include "SqliteStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "RecordTree.h"

namespace grubtide::server {

namespace {

// 'GRTD': marks the file as ours so another program's database is never migrated.
constexpr std::int64_t kApplicationId = 0x47525444;

// Each name is both an index into kSql and a slot in a connection's statement cache, so its place
// here must equal the place of its text there: kBegin is 0 and kSql[0] is BEGIN IMMEDIATE. A new
// statement goes into both lists at the same position, before kSqlCount, which sizes the array. A
// text left out would still compile, shift the later ones by one and leave a null pointer at the
// end.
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
    // Matches an account whose game_player_id is still NULL, so an existing link is not
    // overwritten. RETURNING yields no row when nothing matched.
    kLinkAccountPlayer,
    kGetLoginFailures,
    // The first failure inserts a count of 1; a later one adds 1 to the stored count and sets
    // last_at to the new time.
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
    kUpdateDeviceSecret,
    kUpdatePlayerSecret,
    kInsertAccessCode,
    kConsumeAccessCode,
    kFindNode,
    kNodesBelow,
    kHasChildren,
    kBytesBelow,
    kDeleteBelow,
    kDeleteNode,
    kPutNode,
    kRecordMeta,
    kWriteRecordMeta,
    kEraseRecordMeta,
    kOldRecords,
    kFindScore,
    kNextScoreSequence,
    kWriteScore,
    // An account's display name wins over the player's unless it is empty. accounts.game_player_id
    // is UNIQUE, so the join finds at most one account per player and no entry appears twice.
    // Equal scores rank by sequence, the lower one first.
    kTopScores,
    kPruneSessions,
    kPruneAccessCodes,
    kPruneLoginFailures,
    kUserVersion,
    kApplicationIdQuery,
    kNextRunSequence,
    // A second upload with the same player and client key inserts nothing and returns no row,
    // which is how AddRun learns that the run was already stored. A new run starts with status 0,
    // waiting.
    kInsertRun,
    kFindRun,
    kFindRunByKey,
    kPlayerRuns,
    kUnfinishedRuns,
    kPlayerUnfinishedRuns,
    // A run with status 1 waits again once lease_until < now and counts as being checked while
    // lease_until >= now, so it is never both. Frames are rounded up to thousands run by run:
    // checks of 1200 and 300 frames count as 2 + 1 = 3, not 2. A run that the asking verifier gave
    // back stays hidden from it until retry_at, while other verifiers see it at once.
    kWaitingLines,
    kClaimRun,
    kFinishRun,
    kWriteBoardBest,
    kReleaseRun,
    kBoardTop,
    kBoardSize,
    // The rank is 1 plus the number of bests that stand ahead: a higher score, or the same score
    // with a lower sequence. With scores 900 (sequence 4), 700 (sequence 2) and 700 (sequence 6),
    // the last has two ahead and ranks third. This is the order of kBoardTop, so the two must
    // change together.
    kBoardStanding,
    // Finds the oldest run of another player with the same fingerprint. Rows older than the column
    // hold an empty fingerprint, and the test against '' keeps those from counting as copies of
    // one another.
    kFindCopy,
    kNoteRunStart,
    kStartedByAnother,
    kPruneRunStarts,
    kSqlCount
};

// ReadAccount reads these columns by position, so a change of order here needs the same change
// there. The trailing space lets a WHERE clause follow directly.
#define GRUBTIDE_ACCOUNT_COLUMNS \
    "SELECT uid, email_key, email, display_name, password_hash, game_player_id FROM accounts "

// ReadRun reads these columns by position. The argument is the SQL for the seventh column:
// "record" loads the stored text, while "''" puts an empty text in its place, so a list of runs
// does not carry their records and the positions stay the same.
#define GRUBTIDE_RUN_COLUMNS(record)                                                          \
    "SELECT run_id, player_id, board, client_key, claimed_score, frames, " record             \
    ", status, "                                                                              \
    "reason, score, uploaded_at, finished_at, attempts, cause, cpu_ms, fingerprint, offline " \
    "FROM runs "

// The head of each player's line (RunQueue.h) with what the queue weighs: the oldest run that
// may be taken now, the player's processor time since the window's start, and the runs being
// checked now (their count, and their thousands of frames, for their limits). Parameters: now,
// the window's start, the claiming verifier.
#define GRUBTIDE_WAITING_LINES(now, since, verifier)                                       \
    "WITH waiting AS (SELECT run_id, player_id, sequence, frames FROM runs "               \
    "  WHERE (status = 0 OR (status = 1 AND lease_until < " now                            \
    "))"                                                                                   \
    "  AND (tried_by <> " verifier " OR retry_at <= " now                                  \
    ")), "                                                                                 \
    "heads AS (SELECT player_id, min(sequence) AS first FROM waiting GROUP BY player_id) " \
    "SELECT w.player_id, w.run_id, w.sequence, w.frames, "                                 \
    "  (SELECT coalesce(sum(u.cpu_ms), 0) FROM runs AS u "                                 \
    "   WHERE u.player_id = w.player_id AND u.used_at >= " since                           \
    "), "                                                                                  \
    "  (SELECT count(*) FROM runs AS b WHERE b.player_id = w.player_id AND b.status = 1 "  \
    "   AND b.lease_until >= " now                                                         \
    "), "                                                                                  \
    "  (SELECT coalesce(sum((b.frames + 999) / 1000), 0) FROM runs AS b "                  \
    "   WHERE b.player_id = w.player_id AND b.status = 1 AND b.lease_until >= " now        \
    ") "                                                                                   \
    "FROM waiting AS w JOIN heads AS h ON h.player_id = w.player_id AND h.first = w.sequence"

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
    "UPDATE accounts SET game_player_id = ?2 WHERE uid = ?1 AND game_player_id IS NULL "
    "RETURNING uid",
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
    "UPDATE devices SET secret_digest = ?2 WHERE device_id = ?1",
    "UPDATE players SET secret_digest = ?2 WHERE player_id = ?1",
    "INSERT INTO access_codes(code_digest, player_id, expires_at) VALUES(?1, ?2, ?3)",
    "DELETE FROM access_codes WHERE code_digest = ?1 RETURNING player_id, expires_at",
    "SELECT ord, value FROM record_nodes WHERE owner_id = ?1 AND path = ?2",
    // Everything below a node: paths between "<node>/" and "<node>0" ('0' follows '/').
    "SELECT path, ord, value FROM record_nodes WHERE owner_id = ?1 AND path > ?2 AND path < ?3",
    "SELECT 1 FROM record_nodes WHERE owner_id = ?1 AND path > ?2 AND path < ?3 LIMIT 1",
    "SELECT coalesce(sum(bytes), 0) FROM record_nodes "
    "WHERE owner_id = ?1 AND path > ?2 AND path < ?3",
    "DELETE FROM record_nodes WHERE owner_id = ?1 AND path > ?2 AND path < ?3",
    "DELETE FROM record_nodes WHERE owner_id = ?1 AND path = ?2",
    "INSERT INTO record_nodes(owner_id, path, ord, value, bytes) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(owner_id, path) DO UPDATE SET ord = excluded.ord, value = excluded.value, "
    "bytes = excluded.bytes",
    "SELECT bytes, next_order FROM records WHERE owner_id = ?1",
    "INSERT INTO records(owner_id, bytes, next_order, updated_at) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(owner_id) DO UPDATE SET bytes = excluded.bytes, "
    "next_order = excluded.next_order, updated_at = excluded.updated_at",
    "DELETE FROM records WHERE owner_id = ?1",
    "SELECT owner_id, document FROM records_v1",
    "SELECT score FROM scores WHERE board_id = ?1 AND player_id = ?2",
    "UPDATE counters SET value = value + 1 WHERE name = 'score_sequence' RETURNING value",
    "INSERT INTO scores(board_id, player_id, score, achieved_at, sequence) "
    "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(board_id, player_id) DO UPDATE SET "
    "score = excluded.score, achieved_at = excluded.achieved_at, sequence = excluded.sequence",
    "SELECT s.player_id, COALESCE(NULLIF(a.display_name, ''), p.display_name), s.score "
    "FROM scores AS s JOIN players AS p ON p.player_id = s.player_id "
    "LEFT JOIN accounts AS a ON a.game_player_id = s.player_id WHERE s.board_id = ?1 "
    "ORDER BY s.score DESC, s.sequence ASC LIMIT ?2",
    "DELETE FROM sessions WHERE expires_at < ?1",
    "DELETE FROM access_codes WHERE expires_at < ?1",
    "DELETE FROM login_failures WHERE last_at < ?1",
    "PRAGMA user_version",
    "PRAGMA application_id",
    "UPDATE counters SET value = value + 1 WHERE name = 'run_sequence' RETURNING value",
    "INSERT INTO runs(run_id, player_id, board, client_key, claimed_score, frames, record, "
    "status, reason, score, uploaded_at, finished_at, lease_until, attempts, sequence, "
    "fingerprint, offline) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, '', 0, ?8, 0, 0, 0, ?9, ?10, ?11) "
    "ON CONFLICT(player_id, client_key) DO NOTHING RETURNING run_id",
    GRUBTIDE_RUN_COLUMNS("record") "WHERE run_id = ?1",
    GRUBTIDE_RUN_COLUMNS("record") "WHERE player_id = ?1 AND client_key = ?2",
    GRUBTIDE_RUN_COLUMNS("''") "WHERE player_id = ?1 ORDER BY sequence DESC LIMIT ?2",
    "SELECT count(*) FROM runs WHERE status IN (0, 1)",
    "SELECT count(*) FROM runs WHERE player_id = ?1 AND status IN (0, 1)",
    GRUBTIDE_WAITING_LINES("?1", "?2", "?3"),
    "UPDATE runs SET status = 1, lease_until = ?2, attempts = attempts + 1 WHERE run_id = ?1",
    "UPDATE runs SET status = ?2, score = ?3, reason = ?4, finished_at = ?5, lease_until = 0, "
    "cause = ?6, cpu_ms = cpu_ms + ?7, used_at = ?5 "
    "WHERE run_id = ?1 AND status = 1 RETURNING player_id, board, sequence",
    // An equal score keeps the place of the earlier upload.
    "INSERT INTO board_bests AS b (board, player_id, score, sequence, run_id) "
    "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(board, player_id) DO UPDATE SET "
    "score = excluded.score, sequence = excluded.sequence, run_id = excluded.run_id "
    "WHERE b.score < excluded.score OR (b.score = excluded.score AND b.sequence > "
    "excluded.sequence)",
    "UPDATE runs SET status = 0, lease_until = 0, cause = ?2, reason = ?3, cpu_ms = cpu_ms + ?4, "
    "used_at = ?5, tried_by = ?6, retry_at = ?7 WHERE run_id = ?1 AND status = 1",
    "SELECT b.player_id, COALESCE(NULLIF(a.display_name, ''), p.display_name), b.score, "
    "b.run_id FROM board_bests AS b JOIN players AS p ON p.player_id = b.player_id "
    "LEFT JOIN accounts AS a ON a.game_player_id = b.player_id WHERE b.board = ?1 "
    "ORDER BY b.score DESC, b.sequence ASC LIMIT ?2 OFFSET ?3",
    "SELECT count(*) FROM board_bests WHERE board = ?1",
    "SELECT b.score, 1 + (SELECT count(*) FROM board_bests AS o WHERE o.board = b.board AND "
    "(o.score > b.score OR (o.score = b.score AND o.sequence < b.sequence))) "
    "FROM board_bests AS b WHERE b.board = ?1 AND b.player_id = ?2",
    "SELECT run_id FROM runs WHERE fingerprint = ?1 AND fingerprint <> '' AND player_id <> ?2 "
    "ORDER BY sequence LIMIT 1",
    "INSERT INTO run_starts(start_digest, player_id, started_at) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(start_digest, player_id) DO NOTHING",
    "SELECT 1 FROM run_starts WHERE start_digest = ?1 AND player_id <> ?2 LIMIT 1",
    "DELETE FROM run_starts WHERE started_at < ?1",
};

#undef GRUBTIDE_ACCOUNT_COLUMNS
#undef GRUBTIDE_RUN_COLUMNS
#undef GRUBTIDE_WAITING_LINES

// Schema steps: entry i brings a file from version i to version i + 1.
constexpr std::array<const char*, SqliteStore::kSchemaVersion> kMigrations = {
    // 1: the first schema; records held as one JSON text each.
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
    // 2: records as one row per node, so one child is read or written without the rest;
    // MoveRecordsToNodes then converts the old texts.
    "ALTER TABLE records RENAME TO records_v1;"
    "CREATE TABLE records("
    "  owner_id TEXT PRIMARY KEY REFERENCES principals(id), bytes INTEGER NOT NULL,"
    "  next_order INTEGER NOT NULL, updated_at INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE record_nodes("
    "  owner_id TEXT NOT NULL, path TEXT NOT NULL, ord INTEGER NOT NULL, value TEXT,"
    "  bytes INTEGER NOT NULL, PRIMARY KEY(owner_id, path)) WITHOUT ROWID;",
    // 3: runs sent for verification by replay, and each player's best verified run per board.
    "CREATE TABLE runs("
    "  run_id TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(player_id),"
    "  board TEXT NOT NULL, client_key TEXT NOT NULL, claimed_score INTEGER NOT NULL,"
    "  frames INTEGER NOT NULL, record TEXT NOT NULL, status INTEGER NOT NULL,"
    "  reason TEXT NOT NULL, score INTEGER NOT NULL, uploaded_at INTEGER NOT NULL,"
    "  finished_at INTEGER NOT NULL, lease_until INTEGER NOT NULL, attempts INTEGER NOT NULL,"
    "  sequence INTEGER NOT NULL, UNIQUE(player_id, client_key)) WITHOUT ROWID;"
    "CREATE INDEX runs_waiting ON runs(status, sequence);"
    "CREATE INDEX runs_by_player ON runs(player_id, sequence);"
    "CREATE TABLE board_bests("
    "  board TEXT NOT NULL, player_id TEXT NOT NULL REFERENCES players(player_id),"
    "  score INTEGER NOT NULL, sequence INTEGER NOT NULL, run_id TEXT NOT NULL,"
    "  PRIMARY KEY(board, player_id)) WITHOUT ROWID;"
    "CREATE INDEX board_bests_by_rank ON board_bests(board, score DESC, sequence ASC);"
    "CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO counters(name, value) VALUES('run_sequence', 0);",
    // 4: how each run's last check ended, its processor time (each player's is budgeted per
    // hour), and the verifier that could not check it (it waits to be tried by another).
    "ALTER TABLE runs ADD COLUMN cause TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN cpu_ms INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN used_at INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN tried_by TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN retry_at INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_usage ON runs(player_id, used_at);",
    // 5: what makes a run another's copy (the fingerprint of its start and input journal),
    // whether it was played offline, and the starts of games begun online (run tickets).
    "ALTER TABLE runs ADD COLUMN fingerprint TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN offline INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_by_fingerprint ON runs(fingerprint);"
    "CREATE TABLE run_starts("
    "  start_digest TEXT NOT NULL, player_id TEXT NOT NULL, started_at INTEGER NOT NULL,"
    "  PRIMARY KEY(start_digest, player_id)) WITHOUT ROWID;"
    "CREATE INDEX run_starts_by_age ON run_starts(started_at);",
};

// The same number picks the cache slot and the text, which keeps the rule that a slot is always
// given the same SQL. Two live guards for one Sql on one connection would share a cursor and
// bindings, so the first must end before the second starts. In a chained call the guard is a
// temporary that lasts until the end of the full expression.
Statement Use(SqliteConnection& connection, Sql sql) {
    return Statement(connection, connection.Prepared(sql, kSql[sql]));
}

// BEGIN IMMEDIATE takes the write lock at once, so a read-then-write inside cannot be raced.
class Transaction {
public:
    // Waits up to the connection's busy timeout for another process's write lock. If that fails,
    // the constructor throws and the destructor does not run, so no rollback is tried for a
    // transaction that never began.
    explicit Transaction(SqliteConnection& connection) : connection_(connection) {
        Use(connection_, kBegin).Run();
    }
    // Leaving the scope without Commit() undoes everything, which lets the store's methods refuse
    // with a plain return or throw halfway. Guards declared after the transaction are destroyed
    // before it, so their statements are already reset when the rollback runs. The exception is
    // caught because one leaving a destructor would end the program.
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
        // Set after the COMMIT has succeeded: if COMMIT throws, the flag is still false and the
        // destructor rolls back.
        committed_ = true;
    }

private:
    SqliteConnection& connection_;
    bool committed_ = false;
};

// NULL columns read as empty texts, the reverse of BindOrNull in CreateAccount, so an account
// without an email or password comes back with empty fields.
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

// `sql` must be one of the three account queries, which take a single text parameter and share
// their columns. The row is copied into an AccountRow before the guard resets the statement, so
// nothing returned depends on the cursor.
std::optional<AccountRow> FindAccount(SqliteConnection& connection, Sql sql, std::string_view key) {
    Statement statement = Use(connection, sql);
    statement.Bind(1, key);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return ReadAccount(statement);
}

// Accounts and devices take their ids from this one table, so an id used by a device is also taken
// for an account, and the other way round.
bool PrincipalExists(SqliteConnection& connection, std::string_view id) {
    Statement statement = Use(connection, kFindPrincipal);
    statement.Bind(1, id);
    return statement.Next();
}

// Must run before the row in accounts or devices is inserted, because those tables reference
// principals(id) and foreign keys are enforced on the write connection. The kind is stored as its
// number, so renumbering PrincipalKind would change the meaning of existing rows.
void InsertPrincipal(SqliteConnection& connection, std::string_view id, PrincipalKind kind,
                     std::int64_t nowMs) {
    Use(connection, kInsertPrincipal)
        .Bind(1, id)
        .Bind(2, static_cast<std::int64_t>(kind))
        .Bind(3, nowMs)
        .Run();
}

// Bounds of the paths strictly below `path`: ("<path>/", "<path>0").
std::string BelowFrom(std::string_view path) {
    // Texts compare byte by byte, so for "a/b" the range runs from "a/b/" to "a/b0" with both ends
    // left out. It holds "a/b/c" and "a/b/c/d" but not "a/b" itself, nor "a/bc" or "a/b-x", whose
    // next character sorts after '0' or before '/'. For the empty path the range covers paths that
    // begin with a slash.
    return std::string(path) + "/";
}
std::string BelowTo(std::string_view path) {
    return std::string(path) + "0";
}

// The value is expected in the column right after the order. kFindNode returns the order in column
// 0, kNodesBelow returns the path first and the order in column 1, hence the parameter.
RecordNode ReadNode(const Statement& row, std::string path, int orderColumn) {
    RecordNode node;
    node.path = std::move(path);
    node.order = row.Int(orderColumn);
    // Text() would turn NULL into an empty text, so NULL is tested first and leaves the value
    // unset. Subtree and RemoveSubtree take an unset value to mean that the node may have others
    // below it.
    if (!row.IsNull(orderColumn + 1)) {
        node.value = row.Text(orderColumn + 1);
    }
    return node;
}

std::optional<RecordNode> FindNode(SqliteConnection& connection, std::string_view ownerId,
                                   std::string_view path) {
    Statement statement = Use(connection, kFindNode);
    statement.Bind(1, ownerId).Bind(2, path);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return ReadNode(statement, std::string(path), 0);
}

// Gives the node itself first, then everything below it at any depth in one list sorted by order.
// The result is empty when the node does not exist, so callers can tell a missing node from one
// without children, which gives a single entry.
std::vector<RecordNode> Subtree(SqliteConnection& connection, std::string_view ownerId,
                                std::string_view path) {
    std::vector<RecordNode> nodes;
    std::optional<RecordNode> top = FindNode(connection, ownerId, path);
    if (!top) {
        return nodes;
    }
    nodes.push_back(std::move(*top));
    // A node with a value of its own has nothing below it, so the range query is skipped.
    if (!nodes.front().value) {
        Statement statement = Use(connection, kNodesBelow);
        statement.Bind(1, ownerId).Bind(2, BelowFrom(path)).Bind(3, BelowTo(path));
        while (statement.Next()) {
            nodes.push_back(ReadNode(statement, statement.Text(0), 1));
        }
        // The query has no ORDER BY, so the nodes are sorted here by their stored order. Sorting
        // starts at the second element to keep the top node in front whatever its order is.
        std::sort(nodes.begin() + 1, nodes.end(),
                  [](const RecordNode& a, const RecordNode& b) { return a.order < b.order; });
    }
    return nodes;
}

// One record's nodes inside a write transaction. The size and the next order live in the
// record's row of `records`, written back by Finish().
class SqliteRecordRows final : public RecordRows {
public:
    // A record without a row in `records` starts with size 0 and next order 1. The totals are read
    // once and then kept in memory, so the object must live within a single write transaction; a
    // change made elsewhere meanwhile would be overwritten by Finish().
    SqliteRecordRows(SqliteConnection& connection, std::string_view ownerId)
        : connection_(connection), ownerId_(ownerId) {
        Statement statement = Use(connection_, kRecordMeta);
        statement.Bind(1, ownerId_);
        if (statement.Next()) {
            bytes_ = statement.Int(0);
            nextOrder_ = statement.Int(1);
        }
    }

    std::optional<RecordNode> Find(std::string_view path) override {
        return FindNode(connection_, ownerId_, path);
    }
    std::vector<RecordNode> Subtree(std::string_view path) override {
        return grubtide::server::Subtree(connection_, ownerId_, path);
    }
    bool HasChildren(std::string_view path) override {
        Statement statement = Use(connection_, kHasChildren);
        statement.Bind(1, ownerId_).Bind(2, BelowFrom(path)).Bind(3, BelowTo(path));
        return statement.Next();
    }
    // Removes the node and all below it and takes their sizes off the running total. A missing
    // node is no error and changes nothing. With a node of 10 bytes above two of 30 and 5, the
    // total falls by 35 for the range and then by 10 for the node itself.
    void RemoveSubtree(std::string_view path) override {
        const std::optional<RecordNode> node = Find(path);
        if (!node) {
            return;
        }
        if (!node->value) {
            // The sizes are added up before the rows are deleted, since afterwards there would be
            // nothing left to sum. An empty range sums to 0 through coalesce.
            Statement sum = Use(connection_, kBytesBelow);
            sum.Bind(1, ownerId_).Bind(2, BelowFrom(path)).Bind(3, BelowTo(path));
            bytes_ -= sum.Next() ? sum.Int(0) : 0;
            // Steps past the single result row, so the read has ended before the DELETE on the
            // same table begins.
            sum.Run();
            Use(connection_, kDeleteBelow)
                .Bind(1, ownerId_)
                .Bind(2, BelowFrom(path))
                .Bind(3, BelowTo(path))
                .Run();
        }
        bytes_ -= NodeBytes(*node);
        Use(connection_, kDeleteNode).Bind(1, ownerId_).Bind(2, path).Run();
    }
    // Inserts the node or replaces the one at the same path, and keeps the total exact by taking
    // off the old size first: in a record of 100 bytes, replacing a node of 20 with one of 35
    // gives 100 - 20 + 35 = 115. Nodes below the path are left alone; removing them is up to
    // RemoveSubtree.
    void Put(const RecordNode& node) override {
        if (const std::optional<RecordNode> old = Find(node.path)) {
            bytes_ -= NodeBytes(*old);
        }
        bytes_ += NodeBytes(node);
        // An unset value is stored as NULL and read back as unset by ReadNode. Empty text is
        // stored as NULL as well, so a node meant to hold a value needs text that is not empty.
        // The size is saved with the row so that kBytesBelow can add up a range without loading
        // values.
        Use(connection_, kPutNode)
            .Bind(1, ownerId_)
            .Bind(2, node.path)
            .Bind(3, node.order)
            .BindOrNull(4, node.value ? std::string_view(*node.value) : std::string_view())
            .Bind(5, NodeBytes(node))
            .Run();
    }
    // Hands out the current number and moves on, so a fresh record gives 1, 2, 3. The advance
    // lasts only if Finish() writes it back.
    std::int64_t NextOrder() override { return nextOrder_++; }
    std::int64_t Bytes() const override { return bytes_; }

    // Must run after the last change and before the commit; without it the nodes would be saved
    // while `records` kept the old size and next order. When the size has come down to 0 the row
    // is deleted instead, and a later edit of that record starts again with order 1.
    void Finish(std::int64_t nowMs) {
        if (bytes_ == 0) {
            Use(connection_, kEraseRecordMeta).Bind(1, ownerId_).Run();
            return;
        }
        Use(connection_, kWriteRecordMeta)
            .Bind(1, ownerId_)
            .Bind(2, bytes_)
            .Bind(3, nextOrder_)
            .Bind(4, nowMs)
            .Run();
    }

private:
    SqliteConnection& connection_;
    std::string ownerId_;
    // Running total of NodeBytes over the record's nodes; RemoveSubtree and Put adjust it along
    // with the rows.
    std::int64_t bytes_ = 0;
    std::int64_t nextOrder_ = 1;
};

// Schema step 2: every record text of version 1 becomes nodes.
void MoveRecordsToNodes(SqliteConnection& connection) {
    // All old texts are loaded first and the guard's scope ends before anything is written. The
    // reading statement has to be finished by the time records_v1 is dropped, because SQLite
    // refuses to drop a table while a statement is still reading.
    std::vector<std::pair<std::string, std::string>> old;
    {
        Statement statement = Use(connection, kOldRecords);
        while (statement.Next()) {
            old.emplace_back(statement.Text(0), statement.Text(1));
        }
    }
    for (const auto& [ownerId, text] : old) {
        Json value;
        // One unreadable record stops the whole migration: the exception leaves Migrate, its
        // transaction rolls back, and the file keeps its old version and all its old records.
        if (std::string problem = ParseStrictJson(text, value); !problem.empty()) {
            throw StoreError("the stored record of " + ownerId + " is not valid JSON: " + problem);
        }
        SqliteRecordRows rows(connection, ownerId);
        // The empty path is the top of the record, so the whole text is stored from there. Finish
        // then writes the size that these calls added up, with 0 as the time of the last update.
        SetNode(rows, {}, value);
        rows.Finish(0);
    }
    connection.Execute("DROP TABLE records_v1");
}

}  // namespace

// A read connection borrowed from the pool for one call.
class SqliteStore::ReadLease {
public:
    // Takes an idle connection if there is one, opens a new one while fewer than readConnections
    // are open, and otherwise waits for another call to return its own. Guards made on the
    // connection must be declared after the lease, so that they are reset before it goes back to
    // the pool. A method that already holds a lease should not call another that takes one: with a
    // single reader it would wait for itself.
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
        // The place is counted before the lock is released, so other threads cannot open more than
        // the limit in the meantime. Opening happens without the lock because it touches the file,
        // and calls that return or borrow connections need not wait for it.
        ++store_.openReaders_;
        lock.unlock();
        try {
            connection_ = store_.OpenReader();
        } catch (...) {
            // The constructor throws, so the destructor will not give the place back. It is freed
            // here and one waiting thread is woken, which may then try to open a connection
            // itself.
            const std::lock_guard relock(store_.poolMutex_);
            --store_.openReaders_;
            store_.poolAvailable_.notify_one();
            throw;
        }
    }
    // The connection goes back open, with its prepared statements, so the next borrower does not
    // have to prepare them again. openReaders_ stays as it is, because it counts open connections
    // whether lent or idle.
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
    // The mutex is not recursive, so a method that holds this lease must not call another that
    // takes one; helpers used inside a write take the connection as a parameter instead. Members
    // are set up in declaration order, so the lock is held before the connection is reached.
    explicit WriteLease(SqliteStore& store)
        : lock_(store.writeMutex_), connection_(*store.writer_) {}
    SqliteConnection& operator*() { return connection_; }

private:
    std::lock_guard<std::mutex> lock_;
    SqliteConnection& connection_;
};

SqliteStore::SqliteStore(const std::filesystem::path& path, SqliteStoreOptions options)
    : path_(path), options_(options) {
    // With a limit of 0 the wait in ReadLease could never end, so at least one reader is allowed.
    if (options_.readConnections == 0) {
        options_.readConnections = 1;
    }
    // Created 0600 before SQLite opens it: SQLite gives the -wal and -shm files the database
    // file's mode, and the file holds password hashes and session digests.
    if (const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        fd >= 0) {
        // The file only has to exist with its mode; SQLite treats an empty file as a new database.
        // O_EXCL makes open fail for a file that is already there, which then keeps its mode and
        // content. Any other failure is also passed over here, and opening the connection below
        // reports it if it matters.
        close(fd);
    }
    writer_ = std::make_unique<SqliteConnection>(path_, options_.busyTimeoutMs);
    // WAL lets readers go on while one writer commits; FULL syncs the log on every commit so an
    // acknowledged write survives power loss, not only a process crash.
    writer_->Execute("PRAGMA journal_mode=WAL");
    writer_->Execute("PRAGMA synchronous=FULL");
    // This setting belongs to the connection, not the file, and has no effect inside a
    // transaction, so it must come before Migrate() begins one. Readers do without it because they
    // make no changes.
    writer_->Execute("PRAGMA foreign_keys=ON");
    Migrate();
}

SqliteStore::~SqliteStore() = default;

// query_only makes SQLite refuse changes on this connection, so a writing statement used under a
// ReadLease by mistake fails instead of getting round the write mutex. WAL mode is recorded in the
// file and need not be set again.
std::unique_ptr<SqliteConnection> SqliteStore::OpenReader() {
    auto connection = std::make_unique<SqliteConnection>(path_, options_.busyTimeoutMs);
    connection->Execute("PRAGMA query_only=1");
    return connection;
}

// Brings the file to the current schema in one transaction, so it ends up either fully converted
// or untouched. The write lock is taken before the version is read: if two servers start on the
// same old file, the second waits, then finds the new version and has nothing to do.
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
    // An id of 0 is accepted because SQLite reports it for a new file, on which no id has been set
    // yet.
    if (applicationId != 0 && applicationId != kApplicationId) {
        throw StoreError(path_.string() + " is not a Grubtide database");
    }
    // A file from a newer server is refused before any change, since this code knows no step that
    // leads back.
    if (version > kSchemaVersion) {
        throw StoreError(path_.string() + " has schema version " + std::to_string(version) +
                         ", newer than this server understands (" + std::to_string(kSchemaVersion) +
                         ")");
    }
    if (version == kSchemaVersion) {
        return;  // nothing to change: the destructor ends the transaction
    }
    // Starts at the file's own version: a new file runs the steps from entry 0, while one at
    // version 3 begins with entry 3 and skips the tables it already has. A schema change therefore
    // needs a new entry at the end, because files past an older entry would not see an edit to it.
    for (std::int64_t step = version; step < kSchemaVersion; ++step) {
        connection.Execute(kMigrations[static_cast<std::size_t>(step)]);
        // The texts are moved right after step 2 has made the new tables, so later steps can count
        // on records_v1 being gone.
        if (step + 1 == 2) {
            MoveRecordsToNodes(connection);
        }
    }
    // Pragmas take no bound parameters; both values are compile-time constants.
    connection.Execute(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    // Both numbers are stored in the database header and belong to the transaction. A failure in
    // any step rolls them back with the tables, so the version cannot run ahead of the schema.
    connection.Execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    transaction.Commit();
}

// The checks and inserts share one write transaction, so no other writer can take the email,
// player or id in between. They run in a fixed order: an account whose email and id are both taken
// is reported as kEmailTaken. An early return leaves the transaction uncommitted, and it is rolled
// back.
CreateOutcome SqliteStore::CreateAccount(const AccountRow& account, std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    // An empty key means that the account has no email. It is stored as NULL, and a UNIQUE column
    // accepts many NULLs, so several such accounts can exist; an empty text would clash at the
    // second one. The player id below works the same way.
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

// False means that the account does not exist or already has a player. A player linked to a
// different account breaks the UNIQUE rule on game_player_id, and that arrives as a StoreError
// instead. The single UPDATE is its own transaction.
bool SqliteStore::LinkAccountPlayer(std::string_view uid, std::string_view playerId) {
    WriteLease lease(*this);
    Statement statement = Use(*lease, kLinkAccountPlayer);
    statement.Bind(1, uid).Bind(2, playerId);
    if (!statement.Next()) {
        return false;
    }
    statement.Run();  // steps to the end, so the change is committed
    return true;
}

std::optional<AccountRow> SqliteStore::FindAccountByPlayer(std::string_view playerId) {
    ReadLease lease(*this);
    return FindAccount(*lease, kFindAccountByPlayer, playerId);
}

// An unknown uid matches no row and passes without an error.
void SqliteStore::UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) {
    WriteLease lease(*this);
    Use(*lease, kUpdatePasswordHash).Bind(1, uid).Bind(2, passwordHash).Run();
}

// An account key without a row has had no failures recorded, or they were cleared or pruned, and
// gets a default LoginFailures. The columns come back as the count and then the time of the last
// failure.
LoginFailures SqliteStore::GetLoginFailures(std::string_view emailKey) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kGetLoginFailures);
    statement.Bind(1, emailKey);
    if (!statement.Next()) {
        return {};
    }
    return {statement.Int(0), statement.Int(1)};
}

// Adding to the count happens within one SQL statement, so two failures at the same moment are
// both counted; reading and writing back separately could lose one.
void SqliteStore::RecordLoginFailure(std::string_view emailKey, std::int64_t nowMs) {
    WriteLease lease(*this);
    Use(*lease, kRecordLoginFailure).Bind(1, emailKey).Bind(2, nowMs).Run();
}

void SqliteStore::ClearLoginFailures(std::string_view emailKey) {
    WriteLease lease(*this);
    Use(*lease, kClearLoginFailures).Bind(1, emailKey).Run();
}

// The digest is the primary key, so storing the same one twice throws a StoreError instead of
// replacing the session.
void SqliteStore::CreateSession(const SessionRow& session) {
    WriteLease lease(*this);
    Use(*lease, kInsertSession)
        .Bind(1, session.tokenDigest)
        .Bind(2, session.principalId)
        .Bind(3, static_cast<std::int64_t>(session.kind))
        .Bind(4, session.expiresAtMs)
        .Run();
}

// Expiry is not looked at here: a session past its time is returned as long as its row exists, and
// the caller compares expiresAtMs, as Authenticate does.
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

// Deleting a digest that is already gone is no error, so two requests that find the same expired
// session can both call this.
void SqliteStore::DeleteSession(std::string_view tokenDigest) {
    WriteLease lease(*this);
    Use(*lease, kDeleteSession).Bind(1, tokenDigest).Run();
}

// The id is looked up among all principals, not just devices, so one held by an account also gives
// kIdTaken. The principal row goes in first because devices refers to it.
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

// Players are not principals: their ids live in a table of their own and can equal an account's or
// a device's id. The lookup ends in its own scope, and the write lock keeps the answer true until
// the insert.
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

void SqliteStore::UpdateDeviceSecret(std::string_view deviceId, std::string_view secretDigest) {
    WriteLease lease(*this);
    Use(*lease, kUpdateDeviceSecret).Bind(1, deviceId).Bind(2, secretDigest).Run();
}

void SqliteStore::UpdatePlayerSecret(std::string_view playerId, std::string_view secretDigest) {
    WriteLease lease(*this);
    Use(*lease, kUpdatePlayerSecret).Bind(1, playerId).Bind(2, secretDigest).Run();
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
    // The columns are copied before Run(), since stepping on ends the row they belong to. An
    // expired code is spent and returned like any other, so the caller has to compare the expiry
    // it gets.
    ConsumedCode code{statement.Text(0), statement.Int(1)};
    statement.Run();
    return code;
}

std::vector<RecordNode> SqliteStore::ReadRecord(std::string_view ownerId, std::string_view path) {
    ReadLease lease(*this);
    // One read transaction, so the node and those below it come from the same commit.
    (*lease).Execute("BEGIN");
    try {
        // Subtree runs two queries, and without the surrounding transaction a commit between them
        // could pair an old node with new children. A missing node gives an empty list.
        std::vector<RecordNode> nodes = Subtree(*lease, ownerId, path);
        (*lease).Execute("COMMIT");
        return nodes;
    } catch (...) {
        (*lease).Execute("ROLLBACK");
        throw;
    }
}

// Lets the caller change a record's nodes through `edit` and saves all of it or nothing. When
// `edit` returns false or throws, the changes it made are rolled back. It runs while the write
// lease is held, so it must work through `rows` and not call the store's own writing methods,
// which would wait for the same mutex.
void SqliteStore::EditRecord(std::string_view ownerId, const RecordEditor& edit,
                             std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    SqliteRecordRows rows(connection, ownerId);
    if (!edit(rows)) {
        return;
    }
    rows.Finish(nowMs);
    transaction.Commit();
}

// Keeps a player's highest score per board. With 500 stored, another 500 gives {500, false} and
// leaves the row alone, so the earlier place in a tie is kept; 620 gives {620, true} and gets a
// new sequence number.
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
    // The counter grows by 1 with each stored score, whatever the board, and ranks equal scores by
    // who reached them first. It changes in the same transaction as the score, so a failed write
    // gives the number back.
    std::int64_t sequence = 0;
    {
        Statement next = Use(connection, kNextScoreSequence);
        if (!next.Next()) {
            throw StoreError("score sequence counter is missing");
        }
        sequence = next.Int(0);
        // Steps past the returned row so that the UPDATE has finished before the next statement
        // and the commit.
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
        // The fourth field stays empty because the scores table holds no run id; BoardTop fills it
        // from board_bests.
        entries.push_back({statement.Text(0), statement.Text(1), statement.Int(2), {}});
    }
    return entries;
}

namespace {

// Follows the column order of GRUBTIDE_RUN_COLUMNS. The status is stored as the number of its
// RunStatus, so those numbers must keep their meaning. For rows from PlayerRuns the record is
// empty, whatever is stored.
RunRow ReadRun(const Statement& row) {
    RunRow run;
    run.runId = row.Text(0);
    run.playerId = row.Text(1);
    run.board = row.Text(2);
    run.clientKey = row.Text(3);
    run.claimedScore = row.Int(4);
    run.frames = row.Int(5);
    run.record = row.Text(6);
    run.status = static_cast<RunStatus>(row.Int(7));
    run.reason = row.Text(8);
    run.score = row.Int(9);
    run.uploadedMs = row.Int(10);
    run.finishedMs = row.Int(11);
    run.attempts = row.Int(12);
    run.cause = row.Text(13);
    run.cpuMs = row.Int(14);
    run.fingerprint = row.Text(15);
    run.offline = row.Int(16) != 0;
    return run;
}

// Takes a connection instead of a lease, so AddRun and ClaimRun can read a run within their own
// transaction and see changes that are not committed yet.
std::optional<RunRow> FindRunIn(SqliteConnection& connection, std::string_view runId) {
    Statement statement = Use(connection, kFindRun);
    statement.Bind(1, runId);
    if (!statement.Next()) {
        return std::nullopt;
    }
    return ReadRun(statement);
}

}  // namespace

// Stores a new run, or returns the one that already stands for it, and sets *created to tell
// which; `created` must not be null. A copy of another player's run is looked for first, then a
// repeated upload by the same player. The returned run can therefore belong to somebody else,
// which its playerId shows.
RunRow SqliteStore::AddRun(const RunRow& run, bool* created) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    // A run without a fingerprint cannot be compared, so the search for copies is skipped.
    if (!run.fingerprint.empty()) {
        Statement copy = Use(connection, kFindCopy);
        copy.Bind(1, run.fingerprint).Bind(2, run.playerId);
        if (copy.Next()) {
            const std::string original = copy.Text(0);
            copy.Run();
            *created = false;
            std::optional<RunRow> stored = FindRunIn(connection, original);
            if (!stored) {
                throw StoreError("a stored run could not be read back");
            }
            // Nothing has been written at this point, so returning without a commit loses nothing.
            return *stored;
        }
    }
    // Numbers runs in the order of upload, which decides both the place in a player's line and
    // ties on a board. The number is taken before the insert is known to succeed, so a repeated
    // upload uses one up and leaves a gap; the queries compare these numbers and do not need them
    // to be consecutive.
    std::int64_t sequence = 0;
    {
        Statement next = Use(connection, kNextRunSequence);
        if (!next.Next()) {
            throw StoreError("run sequence counter is missing");
        }
        sequence = next.Int(0);
        next.Run();
    }
    {
        Statement insert = Use(connection, kInsertRun);
        insert.Bind(1, run.runId)
            .Bind(2, run.playerId)
            .Bind(3, run.board)
            .Bind(4, run.clientKey)
            .Bind(5, run.claimedScore)
            .Bind(6, run.frames)
            .Bind(7, run.record)
            .Bind(8, run.uploadedMs)
            .Bind(9, sequence)
            .Bind(10, run.fingerprint)
            .Bind(11, std::int64_t{run.offline ? 1 : 0});
        *created = insert.Next();
        if (*created) {
            insert.Run();
        }
    }
    // The lookup by player and client key finds the row just inserted or, after a conflict, the
    // one from the earlier upload. Both cases thus return what is stored, including the status and
    // score of a run already checked, and not the values passed in.
    Statement existing = Use(connection, kFindRunByKey);
    existing.Bind(1, run.playerId).Bind(2, run.clientKey);
    if (!existing.Next()) {
        throw StoreError("a stored run could not be read back");
    }
    RunRow stored = ReadRun(existing);
    existing.Run();
    transaction.Commit();
    return stored;
}

// Noting the same start again for the same player changes nothing, so the time of the first one
// stays and decides when it is pruned.
void SqliteStore::NoteRunStart(std::string_view startDigest, std::string_view playerId,
                               std::int64_t nowMs) {
    WriteLease lease(*this);
    Use(*lease, kNoteRunStart).Bind(1, startDigest).Bind(2, playerId).Bind(3, nowMs).Run();
}

// One row from any other player is enough. The player's own start does not count, and neither does
// one that has been pruned.
bool SqliteStore::StartedByAnother(std::string_view startDigest, std::string_view playerId) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kStartedByAnother);
    statement.Bind(1, startDigest).Bind(2, playerId);
    return statement.Next();
}

void SqliteStore::PruneRunStarts(std::int64_t beforeMs) {
    WriteLease lease(*this);
    Use(*lease, kPruneRunStarts).Bind(1, beforeMs).Run();
}

std::optional<RunRow> SqliteStore::FindRun(std::string_view runId) {
    ReadLease lease(*this);
    return FindRunIn(*lease, runId);
}

// Newest upload first. The records are left empty to keep the list small; FindRun loads the full
// run.
std::vector<RunRow> SqliteStore::PlayerRuns(std::string_view playerId, std::size_t limit) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kPlayerRuns);
    statement.Bind(1, playerId).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<RunRow> runs;
    while (statement.Next()) {
        runs.push_back(ReadRun(statement));
    }
    return runs;
}

// Counts runs waiting (status 0) and runs being checked (status 1), among them those whose lease
// has run out, since they still await a result.
std::int64_t SqliteStore::UnfinishedRuns() {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kUnfinishedRuns);
    return statement.Next() ? statement.Int(0) : 0;
}

std::int64_t SqliteStore::UnfinishedRuns(std::string_view playerId) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kPlayerUnfinishedRuns);
    statement.Bind(1, playerId);
    return statement.Next() ? statement.Int(0) : 0;
}

// Picks the next run for a verifier and leases it. Each player contributes the head of their line,
// PickLine chooses among the heads by the policy, and the chosen run is marked as being checked.
// All of this happens under one write lock, so two verifiers asking together cannot choose from
// the same state and get the same run.
std::optional<RunRow> SqliteStore::ClaimRun(const RunClaim& claim) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    std::vector<LineHead> lines;
    {
        Statement heads = Use(connection, kWaitingLines);
        // Processor time counts when its run was last charged at or after now - windowMs: at
        // 10,000,000 with a window of 3,600,000, that is from 6,400,000 on.
        heads.Bind(1, claim.nowMs)
            .Bind(2, claim.nowMs - claim.policy.windowMs)
            .Bind(3, claim.verifierId);
        while (heads.Next()) {
            LineHead line;
            line.playerId = heads.Text(0);
            line.runId = heads.Text(1);
            line.sequence = heads.Int(2);
            line.frames = heads.Int(3);
            line.usedMs = heads.Int(4);
            line.busy = heads.Int(5);
            line.busyThousands = heads.Int(6);
            lines.push_back(std::move(line));
        }
    }
    const std::optional<std::size_t> pick = PickLine(lines, claim.policy, claim.quickLane);
    // PickLine may choose nothing even when runs are waiting. The transaction is then rolled back
    // with nothing changed.
    if (!pick) {
        return std::nullopt;
    }
    const std::string& runId = lines[*pick].runId;
    // At 1,000,000 with a lease of 60,000, the run is held until 1,060,000 and can be claimed
    // again from 1,060,001 on, so a verifier that stops without answering does not block it for
    // good. The attempt is counted now and not at the end, so such lost checks count too.
    Use(connection, kClaimRun).Bind(1, runId).Bind(2, claim.nowMs + claim.leaseMs).Run();
    // Read after the update and before the commit, so the caller gets the new status and the
    // raised number of attempts.
    std::optional<RunRow> run = FindRunIn(connection, runId);
    transaction.Commit();
    return run;
}

// Records the result of a check and, for an accepted run, the player's best on the board. The
// update requires status 1, so an unknown run, a finished one or one given back returns false and
// changes nothing; a result sent twice is counted once. A refused run is stored with score 0,
// whatever score the ending carries.
bool SqliteStore::FinishRun(std::string_view runId, const RunEnding& ending, std::int64_t nowMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    std::string playerId;
    std::string board;
    std::int64_t sequence = 0;
    {
        Statement finish = Use(connection, kFinishRun);
        finish.Bind(1, runId)
            .Bind(2, static_cast<std::int64_t>(ending.accepted ? RunStatus::kAccepted
                                                               : RunStatus::kRefused))
            .Bind(3, ending.accepted ? ending.score : 0)
            .Bind(4, ending.reason)
            .Bind(5, nowMs)
            .Bind(6, ending.cause)
            .Bind(7, ending.cpuMs);
        if (!finish.Next()) {
            return false;
        }
        // The player, board and sequence come from the stored row and not from the caller, so the
        // best is written for the run as it was uploaded.
        playerId = finish.Text(0);
        board = finish.Text(1);
        sequence = finish.Int(2);
        finish.Run();
    }
    // Checks can end in a different order from the uploads. If a run of 900 points with sequence
    // 12 ends first and another of 900 with sequence 8 follows, the second replaces it, because it
    // was uploaded earlier; a lower score changes nothing. The result and the best are committed
    // together, so a board cannot miss an accepted run.
    if (ending.accepted) {
        Use(connection, kWriteBoardBest)
            .Bind(1, board)
            .Bind(2, playerId)
            .Bind(3, ending.score)
            .Bind(4, sequence)
            .Bind(5, runId)
            .Run();
    }
    transaction.Commit();
    return true;
}

// Gives a run back without a result. It returns to status 0 with its sequence unchanged, so it
// keeps its place in the player's line, and the processor time already spent is still charged. The
// given verifier does not see it again before retryAtMs, while others may take it at once. A run
// that is not being checked is left alone.
void SqliteStore::ReleaseRun(std::string_view runId, const RunEnding& ending,
                             std::string_view verifierId, std::int64_t retryAtMs,
                             std::int64_t nowMs) {
    WriteLease lease(*this);
    Use(*lease, kReleaseRun)
        .Bind(1, runId)
        .Bind(2, ending.cause)
        .Bind(3, ending.reason)
        .Bind(4, ending.cpuMs)
        .Bind(5, nowMs)
        .Bind(6, verifierId)
        .Bind(7, retryAtMs)
        .Run();
}

std::vector<ScoreEntry> SqliteStore::BoardTop(std::string_view board, std::size_t offset,
                                              std::size_t limit) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kBoardTop);
    // The SQL takes the limit before the offset, the reverse of this method's parameters. Offset
    // 20 with limit 10 gives the ranks 21 to 30; an offset past the end gives an empty list.
    statement.Bind(1, board)
        .Bind(2, static_cast<std::int64_t>(limit))
        .Bind(3, static_cast<std::int64_t>(offset));
    std::vector<ScoreEntry> entries;
    while (statement.Next()) {
        entries.push_back(
            {statement.Text(0), statement.Text(1), statement.Int(2), statement.Text(3)});
    }
    return entries;
}

std::int64_t SqliteStore::BoardSize(std::string_view board) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kBoardSize);
    statement.Bind(1, board);
    return statement.Next() ? statement.Int(0) : 0;
}

// No value means that the player has no accepted run on this board. Ties are broken by sequence,
// so no two players share a rank, and the rank agrees with the player's position in BoardTop.
std::optional<BoardStanding> SqliteStore::FindStanding(std::string_view board,
                                                       std::string_view playerId) {
    ReadLease lease(*this);
    Statement statement = Use(*lease, kBoardStanding);
    statement.Bind(1, board).Bind(2, playerId);
    if (!statement.Next()) {
        return std::nullopt;
    }
    // The query returns the score first and the rank second, while BoardStanding takes them the
    // other way round.
    return BoardStanding{statement.Int(1), statement.Int(0)};
}

// Goes straight to rates_ without a lease or SQL, so taking from a rate does not wait for a
// connection or a commit.
std::int64_t SqliteStore::TakeRate(std::string_view key, std::int64_t nowMs, const RateStep& step) {
    return rates_.Take(key, nowMs, step);
}

// Sessions and access codes share one cutoff, while login failures have their own, compared with
// the time of the last failure. Rows exactly at a cutoff stay. One transaction covers the three
// deletes, so the log is synced once instead of three times.
void SqliteStore::PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) {
    WriteLease lease(*this);
    SqliteConnection& connection = *lease;
    Transaction transaction(connection);
    Use(connection, kPruneSessions).Bind(1, expiredBeforeMs).Run();
    Use(connection, kPruneAccessCodes).Bind(1, expiredBeforeMs).Run();
    Use(connection, kPruneLoginFailures).Bind(1, failuresBeforeMs).Run();
    transaction.Commit();
}

// Borrows a reader like any other read, so it also waits when all of them are in use. A failure to
// open the file or to run the statement reaches the caller as a StoreError.
void SqliteStore::CheckAvailable() {
    ReadLease lease(*this);
    (*lease).Execute("SELECT 1");
}

}  // namespace grubtide::server
