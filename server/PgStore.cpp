// Every SQL statement of the PostgreSQL store. Statements are prepared once per connection
// (see the kSql table) and always take their values as bound parameters.
#include "PgStore.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

#include "RecordTree.h"

namespace grubtide::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The floor for tcp_user_timeout, which is otherwise five call timeouts: 1000 ms would give 5000
// and is raised to 10000, while 3000 ms gives 15000.
constexpr std::int64_t kMinTcpUserTimeoutMs = 10'000;
// The floor for the server's idle-in-transaction limit, otherwise two call timeouts, so a short
// call timeout doesn't make the server end a transaction that is merely between two statements.
constexpr std::int64_t kMinIdleInTransactionMs = 10'000;
// Schema changes and pruning may take long on a large database: they have a timeout of their
// own, far from a request's.
constexpr std::int64_t kMaintenanceTimeoutMs = 10 * 60 * 1000;

// One lock number for schema changes, one for creating identities ('GRTD' and 'GRTI').
constexpr const char* kSchemaLock = "1196577860";
// Taken by CreateAccount, CreateDevice and CreatePlayer. These numbers share one space per
// database, so each must stay distinct, or unrelated work would wait on each other. A lock taken
// through kLock is held until its transaction ends.
constexpr const char* kIdentityLock = "1196577865";
constexpr const char* kClaimLock = "1196577866";   // one claim at a time, across processes
constexpr const char* kUploadLock = "1196577867";  // one upload at a time, across processes

// Each enumerator is an index into kSql, into a connection's prepared_ flags and into the
// statement's name on the server ("s0", "s1" and so on). The order here must match kSql exactly: a
// new statement goes at the same place in both.
enum Sql : std::size_t {
    kLock,
    kFindPrincipal,
    kInsertPrincipal,
    kFindAccountByEmail,
    kFindAccountById,
    kFindAccountByPlayer,
    kInsertAccount,
    kUpdatePasswordHash,
    kLinkAccountPlayer,
    kGetLoginFailures,
    kRecordLoginFailure,
    kClearLoginFailures,
    kInsertSession,
    kFindSession,
    kDeleteSession,
    kInsertDevice,
    kFindDevice,
    kUpdateDeviceSecret,
    kFindPlayer,
    kInsertPlayer,
    kUpdatePlayerName,
    kUpdatePlayerSecret,
    kInsertAccessCode,
    kConsumeAccessCode,
    kClaimRecord,
    kLockRecord,
    kWriteRecordMeta,
    kEraseRecordMeta,
    kFindNode,
    kSubtree,
    kHasChildren,
    kRemoveSubtree,
    kPutNode,
    kSubmitScore,
    kFindScore,
    kTopScores,
    kTakeRate,
    kPruneSessions,
    kPruneAccessCodes,
    kPruneLoginFailures,
    kPruneRates,
    kInsertRun,
    kFindRun,
    kFindRunByKey,
    kPlayerRuns,
    kUnfinishedRuns,
    kPlayerUnfinishedRuns,
    kWaitingLines,
    kClaimRun,
    kFinishRun,
    kReleaseRun,
    kBoardTop,
    kBoardSize,
    kBoardStanding,
    kFindCopy,
    kNoteRunStart,
    kStartedByAnother,
    kPruneRunStarts,
    // Not a statement: it sizes kSql and each connection's prepared_ flags, so it must stay last.
    kSqlCount
};

// ReadAccount reads these six columns by position, 0 to 5, so a change of order here needs the
// same change there.
#define GRUBTIDE_ACCOUNT_COLUMNS \
    "SELECT uid, email_key, email, display_name, password_hash, game_player_id FROM accounts "

// ReadRun reads these columns by position, 0 to 16. The record column is a macro argument so that
// a listing can select '' in its place: the possibly large record stays in the database while the
// numbering of the other columns holds.
#define GRUBTIDE_RUN_COLUMNS(record)                                                          \
    "SELECT run_id, player_id, board, client_key, claimed_score, frames, " record             \
    ", status, "                                                                              \
    "reason, score, uploaded_at, finished_at, attempts, cause, cpu_ms, fingerprint, offline " \
    "FROM runs "

// The head of each player's line with what the queue weighs (as in SqliteStore.cpp).
// Parameters: now, the window's start, the claiming verifier.
#define GRUBTIDE_WAITING_LINES                                                             \
    "WITH waiting AS (SELECT run_id, player_id, sequence, frames FROM runs "               \
    "  WHERE (status = 0 OR (status = 1 AND lease_until < $1)) "                           \
    "  AND (tried_by <> $3 OR retry_at <= $1)), "                                          \
    "heads AS (SELECT player_id, min(sequence) AS first FROM waiting GROUP BY player_id) " \
    "SELECT w.player_id, w.run_id, w.sequence, w.frames, "                                 \
    "  (SELECT coalesce(sum(u.cpu_ms), 0) FROM runs AS u "                                 \
    "   WHERE u.player_id = w.player_id AND u.used_at >= $2), "                            \
    "  (SELECT count(*) FROM runs AS b WHERE b.player_id = w.player_id AND b.status = 1 "  \
    "   AND b.lease_until >= $1), "                                                        \
    "  (SELECT coalesce(sum((b.frames + 999) / 1000), 0) FROM runs AS b "                  \
    "   WHERE b.player_id = w.player_id AND b.status = 1 AND b.lease_until >= $1) "        \
    "FROM waiting AS w JOIN heads AS h ON h.player_id = w.player_id AND h.first = w.sequence"

// Entry i is the text for enumerator i of Sql. The compiler doesn't check the pairing, and too few
// entries would leave null pointers at the end. Parameters have no declared types, so the server
// infers them from where each $n is used; the casts in the lock and rate statements settle it
// where the context doesn't.
constexpr std::array<const char*, kSqlCount> kSql = {
    "SELECT pg_advisory_xact_lock($1::bigint)",
    "SELECT kind FROM principals WHERE id = $1",
    "INSERT INTO principals(id, kind, created_at) VALUES($1, $2, $3)",
    GRUBTIDE_ACCOUNT_COLUMNS "WHERE email_key = $1",
    GRUBTIDE_ACCOUNT_COLUMNS "WHERE uid = $1",
    GRUBTIDE_ACCOUNT_COLUMNS "WHERE game_player_id = $1",
    "INSERT INTO accounts(uid, email_key, email, display_name, password_hash, game_player_id, "
    "created_at) VALUES($1, $2, $3, $4, $5, $6, $7)",
    "UPDATE accounts SET password_hash = $2 WHERE uid = $1",
    "UPDATE accounts SET game_player_id = $2 WHERE uid = $1 AND game_player_id IS NULL "
    "RETURNING uid",
    "SELECT count, last_at FROM login_failures WHERE email_key = $1",
    "INSERT INTO login_failures AS f (email_key, count, last_at) VALUES($1, 1, $2) "
    "ON CONFLICT(email_key) DO UPDATE SET count = f.count + 1, last_at = excluded.last_at",
    "DELETE FROM login_failures WHERE email_key = $1",
    "INSERT INTO sessions(token_digest, principal_id, kind, expires_at) VALUES($1, $2, $3, $4)",
    "SELECT token_digest, principal_id, kind, expires_at FROM sessions WHERE token_digest = $1",
    "DELETE FROM sessions WHERE token_digest = $1",
    "INSERT INTO devices(device_id, secret_digest, created_at) VALUES($1, $2, $3)",
    "SELECT device_id, secret_digest FROM devices WHERE device_id = $1",
    "UPDATE devices SET secret_digest = $2 WHERE device_id = $1",
    "SELECT player_id, secret_digest, display_name FROM players WHERE player_id = $1",
    "INSERT INTO players(player_id, secret_digest, display_name, created_at) "
    "VALUES($1, $2, $3, $4)",
    "UPDATE players SET display_name = $2 WHERE player_id = $1",
    "UPDATE players SET secret_digest = $2 WHERE player_id = $1",
    "INSERT INTO access_codes(code_digest, player_id, expires_at) VALUES($1, $2, $3)",
    "DELETE FROM access_codes WHERE code_digest = $1 RETURNING player_id, expires_at",
    // A record's row is its lock: made if missing (waiting for a concurrent maker), then held.
    "INSERT INTO records(owner_id, bytes, next_order, updated_at) VALUES($1, 0, 1, $2) "
    "ON CONFLICT(owner_id) DO NOTHING",
    "SELECT bytes, next_order FROM records WHERE owner_id = $1 FOR UPDATE",
    "UPDATE records SET bytes = $2, next_order = $3, updated_at = $4 WHERE owner_id = $1",
    "DELETE FROM records WHERE owner_id = $1",
    "SELECT ord, value FROM record_nodes WHERE owner_id = $1 AND path = $2",
    // A node and everything below it: paths between "<node>/" and "<node>0" ('0' follows '/').
    "SELECT path, ord, value FROM record_nodes "
    "WHERE owner_id = $1 AND (path = $2 OR (path > $3 AND path < $4))",
    "SELECT 1 FROM record_nodes WHERE owner_id = $1 AND path > $2 AND path < $3 LIMIT 1",
    "WITH gone AS (DELETE FROM record_nodes "
    "  WHERE owner_id = $1 AND (path = $2 OR (path > $3 AND path < $4)) RETURNING bytes) "
    "SELECT coalesce(sum(bytes), 0) FROM gone",
    // Returns the bytes of the node it replaced (0 for a new one).
    "WITH old AS (SELECT bytes FROM record_nodes WHERE owner_id = $1 AND path = $2), "
    "put AS (INSERT INTO record_nodes(owner_id, path, ord, value, bytes) "
    "  VALUES($1, $2, $3, $4, $5) ON CONFLICT(owner_id, path) DO UPDATE SET "
    "  ord = excluded.ord, value = excluded.value, bytes = excluded.bytes) "
    "SELECT coalesce((SELECT bytes FROM old), 0)",
    // One statement: a concurrent report for the same player waits on the row and then keeps
    // the larger score.
    "INSERT INTO scores AS s (board_id, player_id, score, achieved_at, sequence) "
    "VALUES($1, $2, $3, $4, nextval('score_sequence')) ON CONFLICT(board_id, player_id) "
    "DO UPDATE SET score = excluded.score, achieved_at = excluded.achieved_at, "
    "sequence = excluded.sequence WHERE s.score < excluded.score RETURNING score",
    "SELECT score FROM scores WHERE board_id = $1 AND player_id = $2",
    "SELECT s.player_id, COALESCE(NULLIF(a.display_name, ''), p.display_name), s.score "
    "FROM scores AS s JOIN players AS p ON p.player_id = s.player_id "
    "LEFT JOIN accounts AS a ON a.game_player_id = s.player_id WHERE s.board_id = $1 "
    "ORDER BY s.score DESC, s.sequence ASC LIMIT $2",
    // TakeRateStep of RateLimit.cpp in one statement: $2 now, $3 increment, $4 tolerance. Both
    // SET expressions see the row as it was; a new key is one seen first now.
    "INSERT INTO rate_limits AS r (key, tat, allowed) VALUES($1, CASE WHEN $3::bigint <= "
    "  $4::bigint THEN $2::bigint + $3::bigint ELSE $2::bigint END, $3::bigint <= $4::bigint) "
    "ON CONFLICT(key) DO UPDATE SET "
    "allowed = greatest(r.tat, $2::bigint) + $3::bigint - $2::bigint <= $4::bigint, "
    "tat = CASE WHEN greatest(r.tat, $2::bigint) + $3::bigint - $2::bigint "
    "  <= $4::bigint THEN greatest(r.tat, $2::bigint) + $3::bigint ELSE r.tat END "
    "RETURNING allowed, tat",
    "DELETE FROM sessions WHERE expires_at < $1",
    "DELETE FROM access_codes WHERE expires_at < $1",
    "DELETE FROM login_failures WHERE last_at < $1",
    "DELETE FROM rate_limits WHERE tat < $1",
    "INSERT INTO runs(run_id, player_id, board, client_key, claimed_score, frames, record, "
    "status, reason, score, uploaded_at, finished_at, lease_until, attempts, sequence, "
    "fingerprint, offline) "
    "VALUES($1, $2, $3, $4, $5, $6, $7, 0, '', 0, $8, 0, 0, 0, nextval('run_sequence'), $9, $10) "
    "ON CONFLICT(player_id, client_key) DO NOTHING RETURNING run_id",
    GRUBTIDE_RUN_COLUMNS("record") "WHERE run_id = $1",
    GRUBTIDE_RUN_COLUMNS("record") "WHERE player_id = $1 AND client_key = $2",
    GRUBTIDE_RUN_COLUMNS("''") "WHERE player_id = $1 ORDER BY sequence DESC LIMIT $2",
    "SELECT count(*) FROM runs WHERE status IN (0, 1)",
    "SELECT count(*) FROM runs WHERE player_id = $1 AND status IN (0, 1)",
    GRUBTIDE_WAITING_LINES,
    "UPDATE runs SET status = 1, lease_until = $2, attempts = attempts + 1 WHERE run_id = $1",
    // The run ends and, when accepted, takes its player's place on the board unless an equal
    // or better score of an earlier upload holds it: one statement, one transaction.
    "WITH done AS (UPDATE runs SET status = $2, score = $3, reason = $4, finished_at = $5, "
    "  lease_until = 0, cause = $6, cpu_ms = cpu_ms + $7, used_at = $5 "
    "  WHERE run_id = $1 AND status = 1 RETURNING player_id, board, sequence), "
    "best AS (INSERT INTO board_bests AS b (board, player_id, score, sequence, run_id) "
    "  SELECT board, player_id, $3, sequence, $1 FROM done WHERE $2 = 2 "
    "  ON CONFLICT(board, player_id) DO UPDATE SET score = excluded.score, "
    "  sequence = excluded.sequence, run_id = excluded.run_id WHERE b.score < excluded.score "
    "  OR (b.score = excluded.score AND b.sequence > excluded.sequence)) "
    "SELECT count(*) FROM done",
    "UPDATE runs SET status = 0, lease_until = 0, cause = $2, reason = $3, cpu_ms = cpu_ms + $4, "
    "used_at = $5, tried_by = $6, retry_at = $7 WHERE run_id = $1 AND status = 1",
    "SELECT b.player_id, COALESCE(NULLIF(a.display_name, ''), p.display_name), b.score, "
    "b.run_id FROM board_bests AS b JOIN players AS p ON p.player_id = b.player_id "
    "LEFT JOIN accounts AS a ON a.game_player_id = b.player_id WHERE b.board = $1 "
    "ORDER BY b.score DESC, b.sequence ASC LIMIT $2 OFFSET $3",
    "SELECT count(*) FROM board_bests WHERE board = $1",
    "SELECT b.score, 1 + (SELECT count(*) FROM board_bests AS o WHERE o.board = b.board AND "
    "(o.score > b.score OR (o.score = b.score AND o.sequence < b.sequence))) "
    "FROM board_bests AS b WHERE b.board = $1 AND b.player_id = $2",
    "SELECT run_id FROM runs WHERE fingerprint = $1 AND fingerprint <> '' AND player_id <> $2 "
    "ORDER BY sequence LIMIT 1",
    "INSERT INTO run_starts(start_digest, player_id, started_at) VALUES($1, $2, $3) "
    "ON CONFLICT(start_digest, player_id) DO NOTHING",
    "SELECT 1 FROM run_starts WHERE start_digest = $1 AND player_id <> $2 LIMIT 1",
    "DELETE FROM run_starts WHERE started_at < $1",
};

#undef GRUBTIDE_ACCOUNT_COLUMNS
#undef GRUBTIDE_RUN_COLUMNS
#undef GRUBTIDE_WAITING_LINES

// Schema steps: entry i brings a database from version i to version i + 1. Paths sort by
// bytes (COLLATE "C"), as the range of a node's descendants needs.
constexpr std::array<const char*, PgStore::kSchemaVersion> kMigrations = {
    "CREATE TABLE principals("
    "  id text PRIMARY KEY, kind integer NOT NULL, created_at bigint NOT NULL);"
    "CREATE TABLE accounts("
    "  uid text PRIMARY KEY REFERENCES principals(id), email_key text UNIQUE, email text,"
    "  display_name text NOT NULL, password_hash text, game_player_id text UNIQUE,"
    "  created_at bigint NOT NULL);"
    "CREATE TABLE devices("
    "  device_id text PRIMARY KEY REFERENCES principals(id), secret_digest text NOT NULL,"
    "  created_at bigint NOT NULL);"
    "CREATE TABLE players("
    "  player_id text PRIMARY KEY, secret_digest text NOT NULL, display_name text NOT NULL,"
    "  created_at bigint NOT NULL);"
    "CREATE TABLE sessions("
    "  token_digest text PRIMARY KEY, principal_id text NOT NULL, kind integer NOT NULL,"
    "  expires_at bigint NOT NULL);"
    "CREATE INDEX sessions_by_expiry ON sessions(expires_at);"
    "CREATE TABLE access_codes("
    "  code_digest text PRIMARY KEY, player_id text NOT NULL, expires_at bigint NOT NULL);"
    "CREATE TABLE login_failures("
    "  email_key text PRIMARY KEY, count bigint NOT NULL, last_at bigint NOT NULL);"
    "CREATE TABLE records("
    "  owner_id text PRIMARY KEY REFERENCES principals(id), bytes bigint NOT NULL,"
    "  next_order bigint NOT NULL, updated_at bigint NOT NULL);"
    "CREATE TABLE record_nodes("
    "  owner_id text NOT NULL, path text COLLATE \"C\" NOT NULL, ord bigint NOT NULL, value text,"
    "  bytes bigint NOT NULL, PRIMARY KEY(owner_id, path));"
    "CREATE TABLE scores("
    "  board_id text NOT NULL, player_id text NOT NULL REFERENCES players(player_id),"
    "  score bigint NOT NULL, achieved_at bigint NOT NULL, sequence bigint NOT NULL,"
    "  PRIMARY KEY(board_id, player_id));"
    "CREATE INDEX scores_by_rank ON scores(board_id, score DESC, sequence ASC);"
    "CREATE SEQUENCE score_sequence;"
    // Rates need no crash safety: unlogged, they cost no write-ahead log per request.
    "CREATE UNLOGGED TABLE rate_limits("
    "  key text PRIMARY KEY, tat bigint NOT NULL, allowed boolean NOT NULL);",
    // 2: runs sent for verification by replay, and each player's best verified run per board.
    "CREATE TABLE runs("
    "  run_id text PRIMARY KEY, player_id text NOT NULL REFERENCES players(player_id),"
    "  board text NOT NULL, client_key text NOT NULL, claimed_score bigint NOT NULL,"
    "  frames bigint NOT NULL, record text NOT NULL, status integer NOT NULL,"
    "  reason text NOT NULL, score bigint NOT NULL, uploaded_at bigint NOT NULL,"
    "  finished_at bigint NOT NULL, lease_until bigint NOT NULL, attempts bigint NOT NULL,"
    "  sequence bigint NOT NULL, UNIQUE(player_id, client_key));"
    "CREATE INDEX runs_waiting ON runs(status, sequence);"
    "CREATE INDEX runs_by_player ON runs(player_id, sequence);"
    "CREATE TABLE board_bests("
    "  board text NOT NULL, player_id text NOT NULL REFERENCES players(player_id),"
    "  score bigint NOT NULL, sequence bigint NOT NULL, run_id text NOT NULL,"
    "  PRIMARY KEY(board, player_id));"
    "CREATE INDEX board_bests_by_rank ON board_bests(board, score DESC, sequence ASC);"
    "CREATE SEQUENCE run_sequence;",
    // 3: how each run's last check ended, its processor time (each player's is budgeted per
    // hour), and the verifier that could not check it (it waits to be tried by another).
    "ALTER TABLE runs ADD COLUMN cause text NOT NULL DEFAULT '',"
    "  ADD COLUMN cpu_ms bigint NOT NULL DEFAULT 0,"
    "  ADD COLUMN used_at bigint NOT NULL DEFAULT 0,"
    "  ADD COLUMN tried_by text NOT NULL DEFAULT '',"
    "  ADD COLUMN retry_at bigint NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_usage ON runs(player_id, used_at);",
    // 4: what makes a run another's copy (the fingerprint of its start and input journal),
    // whether it was played offline, and the starts of games begun online (run tickets).
    "ALTER TABLE runs ADD COLUMN fingerprint text NOT NULL DEFAULT '',"
    "  ADD COLUMN offline integer NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_by_fingerprint ON runs(fingerprint);"
    "CREATE TABLE run_starts("
    "  start_digest text NOT NULL, player_id text NOT NULL, started_at bigint NOT NULL,"
    "  PRIMARY KEY(start_digest, player_id));"
    "CREATE INDEX run_starts_by_age ON run_starts(started_at);",
};

// Text values of one statement; nullopt binds NULL.
class Params {
public:
    // Copies the text, so a statement's values don't depend on the caller's views staying alive.
    Params& Text(std::string_view text) {
        values_.emplace_back(std::string(text));
        return *this;
    }
    // Numbers travel as decimal text too, since Run sends all its parameters in text format.
    Params& Int(std::int64_t value) {
        values_.emplace_back(std::to_string(value));
        return *this;
    }
    // An empty text binds NULL (for optional unique columns).
    Params& TextOrNull(std::string_view text) {
        if (text.empty()) {
            values_.emplace_back(std::nullopt);
        } else {
            values_.emplace_back(std::string(text));
        }
        return *this;
    }
    // The pointers lead into values_, so they hold only while this object lives and nothing is
    // added: growing the vector may move short strings, whose characters sit inside the string
    // object. Run takes them once the list is complete.
    [[nodiscard]] std::vector<const char*> Pointers() const {
        std::vector<const char*> pointers;
        for (const auto& value : values_) {
            pointers.push_back(value ? value->c_str() : nullptr);
        }
        return pointers;
    }

private:
    std::vector<std::optional<std::string>> values_;
};

// A call that waited past its deadline.
class Timeout : public StoreError {
public:
    using StoreError::StoreError;
};

// A statement's result; rows and columns are numbered from 0.
class Result {
public:
    // Takes ownership of the libpq result and frees it exactly once.
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    // The source is left with a null pointer, which PQclear accepts, so the moved-from object's
    // destructor does nothing.
    Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;

    [[nodiscard]] int Rows() const { return PQntuples(result_); }
    [[nodiscard]] bool IsNull(int row, int column) const {
        return PQgetisnull(result_, row, column) != 0;
    }
    // A NULL column reads as empty text, which ReadAccount relies on for the optional columns; use
    // IsNull where the two must be told apart. The row must exist, so callers test Rows() first.
    [[nodiscard]] std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column),
                           static_cast<std::size_t>(PQgetlength(result_, row, column)));
    }
    // Parses the decimal text the server sends. NULL or text that isn't a number leaves the value
    // at 0. Sums work as well: PostgreSQL widens a sum of bigint to numeric, but it still prints
    // as plain digits.
    [[nodiscard]] std::int64_t Int(int row, int column) const {
        const char* text = PQgetvalue(result_, row, column);
        std::int64_t value = 0;
        std::from_chars(text, text + PQgetlength(result_, row, column), value);
        return value;
    }
    // In text format PostgreSQL sends a boolean as "t" or "f".
    [[nodiscard]] bool Bool(int row, int column) const {
        return PQgetvalue(result_, row, column)[0] == 't';
    }

private:
    PGresult* result_ = nullptr;
};

}  // namespace

// One PostgreSQL session, driven through libpq's asynchronous calls so that each wait goes through
// WaitFor and is bounded by deadline_. A statement passes through Run or Query, then Send, then
// Await, which reads its results to the end before another may start. It has no lock of its own: a
// Lease gives it to one call at a time. After a timeout it isn't used again, because a late answer
// could be taken for the next statement's.
class PgStore::Connection {
public:
    // Connects by `conninfo`, over our defaults (they come first, so the operator's own
    // settings override them), by `deadline`.
    Connection(const std::string& conninfo, const PgStoreOptions& options,
               SteadyClock::time_point deadline)
        : deadline_(deadline), timeoutMs_(options.callTimeoutMs) {
        // Keepalives find a peer that went away without a word (a partition, a dead machine),
        // where a connection would otherwise wait on the socket for hours.
        const std::string userTimeout = std::to_string(std::max<std::int64_t>(
            kMinTcpUserTimeoutMs, static_cast<std::int64_t>(options.callTimeoutMs) * 5));
        const char* keys[] = {
            "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
            "keepalives_count", "tcp_user_timeout", "dbname",          nullptr};
        const char* values[] = {"2",    "1", "5", "2", "3", userTimeout.c_str(), conninfo.c_str(),
                                nullptr};
        // The final 1 has libpq expand the dbname value as a whole connection string or URI. Later
        // keywords win over earlier ones, which is why dbname is last in the arrays.
        connection_ = PQconnectStartParams(keys, values, 1);
        if (connection_ == nullptr || PQstatus(connection_) == CONNECTION_BAD) {
            Fail("connect");
        }
        // The connection's socket may change while it tries each address of a host.
        for (PostgresPollingStatusType poll = PGRES_POLLING_WRITING; poll != PGRES_POLLING_OK;
             poll = PQconnectPoll(connection_)) {
            if (poll == PGRES_POLLING_FAILED) {
                Fail("connect");
            }
            WaitFor(poll == PGRES_POLLING_READING ? POLLIN : POLLOUT, "connect");
        }
        // Nothing we send may block past the deadline either (a 4 MiB run record to a server
        // that stopped reading).
        PQsetnonblocking(connection_, 1);
        // A new session has no prepared statements on the server, so each is prepared at its first
        // use in Run.
        prepared_.assign(kSqlCount, false);
        // Notices (such as "relation already exists, skipping") are not for the server's log.
        PQsetNoticeProcessor(
            connection_, [](void*, const char*) {}, nullptr);
        // The server's own bounds: a statement is cancelled at our deadline, and a transaction
        // left open by a process that stopped (its locks held) is ended.
        Execute("SET statement_timeout = " + std::to_string(options.callTimeoutMs) +
                "; SET idle_in_transaction_session_timeout = " +
                std::to_string(std::max<std::int64_t>(kMinIdleInTransactionMs,
                                                      2 * std::int64_t{options.callTimeoutMs})));
    }
    ~Connection() { PQfinish(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A timed-out connection counts as broken even while libpq still reports it as fine: its
    // unread answer would be mistaken for that of the next statement. Lease drops such a
    // connection instead of returning it to the pool.
    [[nodiscard]] bool Broken() const {
        return timedOut_ || PQstatus(connection_) != CONNECTION_OK;
    }
    // True once a call waited past its deadline: the database may be hanging.
    [[nodiscard]] bool TimedOut() const { return timedOut_; }

    // The time by which each call's answer must have come, or StoreError.
    void SetDeadline(SteadyClock::time_point deadline) { deadline_ = deadline; }

    // Parameterless SQL (schema, BEGIN, COMMIT).
    void Execute(const std::string& sql) { (void)Query(sql); }
    // The simple query protocol allows several statements in one string, as the migrations need;
    // the result is that of the last one. It takes no parameters, so the text must be built from
    // constants and numbers of our own.
    Result Query(const std::string& sql) {
        Send(PQsendQuery(connection_, sql.c_str()), "query");
        return Await("query");
    }

    // Runs a statement of the table, preparing it the first time this connection needs it.
    // kFindPrincipal has index 1 and is prepared as "s1"; later calls send just the name and the
    // values.
    Result Run(Sql sql, const Params& params = {}) {
        // Built with append: GCC 12 reports a false -Wrestrict on "literal" + std::to_string.
        std::string name(1, 's');
        name.append(std::to_string(static_cast<std::size_t>(sql)));
        if (!prepared_[sql]) {
            Send(PQsendPrepare(connection_, name.c_str(), kSql[sql], 0, nullptr), "prepare");
            (void)Await("prepare");
            // Set only after the server has confirmed, so a failed prepare is tried again next
            // time. PostgreSQL keeps prepared statements across a ROLLBACK, so the flag stays
            // right when the surrounding transaction is given up.
            prepared_[sql] = true;
        }
        const std::vector<const char*> values = params.Pointers();
        // The null lengths and formats mean zero-terminated text values, and the final 0 asks for
        // text results, which is what the readers of Result expect.
        Send(PQsendQueryPrepared(connection_, name.c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0),
             "statement");
        return Await("statement");
    }

private:
    // libpq ends its messages with a line break, which would split the text of the exception.
    static std::string Trimmed(std::string message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        return message;
    }

    // Reads the connection's current error text, so it must be called before another libpq call
    // replaces it. A null connection_ means libpq could not even allocate one.
    [[noreturn]] void Fail(std::string_view what) const {
        const std::string message =
            connection_ != nullptr ? Trimmed(PQerrorMessage(connection_)) : "out of memory";
        if (what == "connect") {
            throw StoreError("Cannot connect to PostgreSQL: " + message);
        }
        throw StoreError("PostgreSQL (" + std::string(what) + "): " + message);
    }

    // Waits until the socket is ready for `events`; past the deadline the connection is given
    // up (its answer may still come, to a socket nobody reads) and StoreError thrown.
    void WaitFor(short events, std::string_view what) {
        while (true) {
            // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as 0 and timing out
            // early. It is worked out anew in each round, so signals that interrupt poll can't
            // stretch the total wait.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - SteadyClock::now());
            if (left.count() <= 0) {
                timedOut_ = true;
                throw Timeout("PostgreSQL did not answer within " + std::to_string(timeoutMs_) +
                              " ms (" + std::string(what) + ")");
            }
            pollfd ready{PQsocket(connection_), events, 0};
            const int n = poll(&ready, 1,
                               static_cast<int>(std::min<std::int64_t>(
                                   left.count(), std::numeric_limits<int>::max())));
            // Readiness includes an error or hang-up on the socket; the libpq call that follows
            // the wait reports it.
            if (n > 0) {
                return;
            }
            if (n < 0 && errno != EINTR) {
                Fail(what);
            }
        }
    }

    // Flushes what PQsend* queued, without blocking past the deadline.
    void Send(int sent, std::string_view what) {
        // After a timeout this throws at once. Transaction's ROLLBACK during unwinding meets it
        // too, so a hanging database isn't waited for a second time.
        if (timedOut_) {
            throw StoreError("PostgreSQL connection given up after a timeout");
        }
        // `sent` is the return value of a PQsend* call, where 0 means that nothing was queued.
        if (sent == 0) {
            Fail(what);
        }
        while (true) {
            const int flushed = PQflush(connection_);
            if (flushed == 0) {
                return;
            }
            if (flushed < 0) {
                Fail(what);
            }
            // Waits for reading as well as writing: the server may itself be stuck sending to us
            // and not read on until we take its data. Consuming the input before the next flush
            // keeps both sides from waiting on each other.
            WaitFor(POLLIN | POLLOUT, what);
            if (PQconsumeInput(connection_) == 0) {
                Fail(what);
            }
        }
    }

    // Every result of the command sent; the last one, or StoreError with the first error.
    Result Await(std::string_view what) {
        std::optional<Result> last;
        std::string error;
        while (true) {
            // PQgetResult blocks while libpq is busy, with no regard for the deadline, so the
            // input is gathered here first.
            while (PQisBusy(connection_) != 0) {
                WaitFor(POLLIN, what);
                if (PQconsumeInput(connection_) == 0) {
                    Fail(what);
                }
            }
            PGresult* raw = PQgetResult(connection_);
            // Null marks the end of the command. The loop goes on to this point even after an
            // error, because libpq refuses a new command until the previous one is read out.
            if (raw == nullptr) {
                break;
            }
            const ExecStatusType status = PQresultStatus(raw);
            // The first error is the cause; later results of the same command don't replace it.
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && error.empty()) {
                error = Trimmed(PQresultErrorMessage(raw));
                if (error.empty()) {
                    error = Trimmed(PQerrorMessage(connection_));
                }
            }
            // Replaces the previous result and frees it, so of several statements only the last
            // one's rows remain.
            last.emplace(raw);
        }
        if (!error.empty() || !last) {
            throw StoreError("PostgreSQL (" + std::string(what) +
                             "): " + (error.empty() ? "no result" : error));
        }
        return std::move(*last);
    }

    PGconn* connection_ = nullptr;
    // Indexed by Sql: whether this session already knows the statement.
    std::vector<bool> prepared_;
    SteadyClock::time_point deadline_;
    // Used for the wording of the timeout message; the actual limit is deadline_.
    unsigned timeoutMs_ = 0;
    // Set by WaitFor and never cleared: a connection doesn't come back from a timeout.
    bool timedOut_ = false;
};

namespace {

using Connection = PgStore::Connection;

// A database transaction tied to a scope: leaving without Commit, by an early return or an
// exception, rolls everything back. The methods declare it after their Lease, so it ends before
// the connection goes back to the pool.
class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) {
        connection_.Execute("BEGIN");
    }
    ~Transaction() {
        if (!committed_) {
            // A destructor must not let an exception out, least of all while another one is
            // unwinding.
            try {
                connection_.Execute("ROLLBACK");
            } catch (const StoreError&) {
                // A broken connection rolls back on the server's side; it is dropped anyway.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit() {
        connection_.Execute("COMMIT");
        // Set only once COMMIT has been answered; if it throws, the destructor still tries a
        // ROLLBACK.
        committed_ = true;
    }

private:
    Connection& connection_;
    bool committed_ = false;
};

// Reads row 0, which must exist. The columns that may be NULL (e-mail, password hash, linked
// player) come out as empty texts, the reverse of what TextOrNull does on writing.
AccountRow ReadAccount(const Result& row) {
    AccountRow account;
    account.uid = row.Text(0, 0);
    account.emailKey = row.Text(0, 1);
    account.email = row.Text(0, 2);
    account.displayName = row.Text(0, 3);
    account.passwordHash = row.Text(0, 4);
    account.gamePlayerId = row.Text(0, 5);
    return account;
}

// Works for any of the three account statements: each takes one key and compares it with a unique
// column, so at most one row comes back.
std::optional<AccountRow> FindAccount(Connection& connection, Sql sql, std::string_view key) {
    const Result result = connection.Run(sql, Params().Text(key));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    return ReadAccount(result);
}

bool PrincipalExists(Connection& connection, std::string_view id) {
    return connection.Run(kFindPrincipal, Params().Text(id)).Rows() > 0;
}

// Accounts and devices draw their ids from this one table, and their own tables and the records
// refer to it, so this row has to be inserted first.
void InsertPrincipal(Connection& connection, std::string_view id, PrincipalKind kind,
                     std::int64_t nowMs) {
    connection.Run(kInsertPrincipal,
                   Params().Text(id).Int(static_cast<std::int64_t>(kind)).Int(nowMs));
}

RecordNode NodeAt(const Result& result, int row, std::string path, int orderColumn) {
    RecordNode node;
    node.path = std::move(path);
    node.order = result.Int(row, orderColumn);
    if (!result.IsNull(row, orderColumn + 1)) {
        node.value = result.Text(row, orderColumn + 1);
    }
    return node;
}

std::vector<RecordNode> Subtree(Connection& connection, std::string_view ownerId,
                                std::string_view path) {
    // For "users/ann" the range runs from "users/ann/" to "users/ann0". '0' is the byte after '/',
    // so "users/ann/score" falls inside, while "users/annie" sorts after the upper end. This needs
    // the byte-wise collation the path column is declared with.
    const std::string from = std::string(path) + "/";
    const std::string to = std::string(path) + "0";
    const Result result =
        connection.Run(kSubtree, Params().Text(ownerId).Text(path).Text(from).Text(to));
    std::vector<RecordNode> nodes;
    nodes.reserve(static_cast<std::size_t>(result.Rows()));
    for (int row = 0; row < result.Rows(); ++row) {
        nodes.push_back(NodeAt(result, row, result.Text(row, 0), 1));
    }
    // The statement has no ORDER BY, so the nodes are put into their stored order here.
    std::sort(nodes.begin(), nodes.end(),
              [](const RecordNode& a, const RecordNode& b) { return a.order < b.order; });
    return nodes;
}

// One record's nodes inside a transaction that holds the record's row.
class PgRecordRows final : public RecordRows {
public:
    // Makes sure the record has a row, then locks it until the transaction ends, so edits of one
    // owner run one after another while other owners proceed. The size and the order counter are
    // read under that lock and then kept in memory until Finish.
    PgRecordRows(Connection& connection, std::string_view ownerId, std::int64_t nowMs)
        : connection_(connection), ownerId_(ownerId) {
        connection_.Run(kClaimRecord, Params().Text(ownerId_).Int(nowMs));
        const Result meta = connection_.Run(kLockRecord, Params().Text(ownerId_));
        // No row is found when another edit erased the record between the two statements; the call
        // then fails instead of editing without the lock.
        if (meta.Rows() == 0) {
            throw StoreError("the record of " + ownerId_ + " could not be locked");
        }
        bytes_ = meta.Int(0, 0);
        nextOrder_ = meta.Int(0, 1);
    }

    std::optional<RecordNode> Find(std::string_view path) override {
        const Result result = connection_.Run(kFindNode, Params().Text(ownerId_).Text(path));
        if (result.Rows() == 0) {
            return std::nullopt;
        }
        return NodeAt(result, 0, std::string(path), 0);
    }
    std::vector<RecordNode> Subtree(std::string_view path) override {
        // The qualified name is needed, since this method hides the free function of the same
        // name.
        return grubtide::server::Subtree(connection_, ownerId_, path);
    }
    bool HasChildren(std::string_view path) override {
        // Both bounds exclude the node itself, so only something below it counts; the statement
        // stops at the first match.
        return connection_
                   .Run(kHasChildren, Params()
                                          .Text(ownerId_)
                                          .Text(std::string(path) + "/")
                                          .Text(std::string(path) + "0"))
                   .Rows() > 0;
    }
    void RemoveSubtree(std::string_view path) override {
        const Result gone = connection_.Run(kRemoveSubtree, Params()
                                                                .Text(ownerId_)
                                                                .Text(path)
                                                                .Text(std::string(path) + "/")
                                                                .Text(std::string(path) + "0"));
        // The statement deletes and returns the summed bytes of what it deleted, 0 when nothing
        // was there, so bytes_ keeps matching the stored nodes without a recount.
        bytes_ -= gone.Int(0, 0);
    }
    // Inserts or replaces one node. A node without a value is stored as NULL, which NodeAt reads
    // back as no value.
    void Put(const RecordNode& node) override {
        const Result old =
            connection_.Run(kPutNode, Params()
                                          .Text(ownerId_)
                                          .Text(node.path)
                                          .Int(node.order)
                                          .TextOrNull(node.value ? *node.value : std::string())
                                          .Int(NodeBytes(node)));
        // Only the difference counts: replacing a node of 25 bytes by one of 40 adds 15, and a new
        // node adds its full size because the old one then counts as 0.
        bytes_ += NodeBytes(node) - old.Int(0, 0);
    }
    // Hands out a number and moves on. The counter reaches the database only through Finish.
    std::int64_t NextOrder() override { return nextOrder_++; }
    std::int64_t Bytes() const override { return bytes_; }

    // Writes the totals back and must run before the commit, or the row would no longer describe
    // its nodes. At 0 bytes the row itself is deleted, so a record filled again later starts with
    // order 1.
    void Finish(std::int64_t nowMs) {
        if (bytes_ == 0) {
            connection_.Run(kEraseRecordMeta, Params().Text(ownerId_));
            return;
        }
        connection_.Run(kWriteRecordMeta,
                        Params().Text(ownerId_).Int(bytes_).Int(nextOrder_).Int(nowMs));
    }

private:
    Connection& connection_;
    std::string ownerId_;
    std::int64_t bytes_ = 0;
    std::int64_t nextOrder_ = 1;
};

}  // namespace

// A connection borrowed from the pool for one call, which must end within the call timeout
// (waiting for the connection included); a broken one is dropped on return.
//
// A call that times out marks the database as not answering. From then on one call at a time
// tries it (a probe), and the others fail at once instead of each waiting out its timeout: a
// hanging database costs the server one waiting thread, not all of them. The first call that
// gets an answer clears the mark.
class PgStore::Lease {
public:
    // Borrows an idle connection or opens a new one, waiting while the pool is at its limit. The
    // deadline is fixed before any waiting starts, so time spent here is taken from what the
    // statements have left. A timeoutMs of 0 means the normal call timeout; a positive one marks
    // maintenance work.
    explicit Lease(PgStore& store, std::int64_t timeoutMs = 0) : store_(store) {
        const auto deadline =
            SteadyClock::now() +
            std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : store_.options_.callTimeoutMs);
        std::unique_lock lock(store_.poolMutex_);
        if (store_.unanswered_) {
            // Maintenance is no probe: it would hold the probe for its long timeout.
            if (store_.probing_ || timeoutMs > 0) {
                throw StoreError("PostgreSQL is not answering");
            }
            // Both are set under the lock: probing_ turns other callers away, and probe_ remembers
            // that this lease must end the probe.
            store_.probing_ = probe_ = true;
        }
        // The lock is released while waiting. A call goes on when a connection is idle or when
        // fewer than the allowed number are open.
        if (!store_.poolAvailable_.wait_until(lock, deadline, [&] {
                return !store_.idle_.empty() || store_.open_ < store_.options_.connections;
            })) {
            EndProbe(false);
            throw StoreError("No PostgreSQL connection came free within " +
                             std::to_string(store_.options_.callTimeoutMs) + " ms");
        }
        if (!store_.idle_.empty()) {
            connection_ = std::move(store_.idle_.back());
            store_.idle_.pop_back();
            // The connection still carries the deadline of the call that used it last, which has
            // probably passed.
            connection_->SetDeadline(deadline);
            return;
        }
        // Counted before the lock is released, so the place is reserved and no other thread can
        // open a connection beyond the limit meanwhile. Connecting itself runs without the lock,
        // because it may take as long as the deadline allows.
        ++store_.open_;
        lock.unlock();
        try {
            connection_ = std::make_unique<Connection>(store_.conninfo_, store_.options_, deadline);
        } catch (const Timeout&) {
            // The destructor doesn't run for a constructor that throws, so the reserved place is
            // given back here. Timeout derives from StoreError and has to be caught first, since
            // only a timeout marks the database as not answering.
            Release(nullptr, true);
            throw;
        } catch (const StoreError&) {
            // A refused connection is an answer: the database is down, not hanging.
            Release(nullptr, false);
            throw;
        }
    }
    ~Lease() {
        // Read before the connection is moved away in the next statement.
        const bool timedOut = connection_ && connection_->TimedOut();
        Release(std::move(connection_), timedOut);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection& operator*() { return *connection_; }

private:
    // Under the pool's lock.
    void EndProbe(bool timedOut) {
        if (timedOut) {
            store_.unanswered_ = true;
        } else if (probe_ || !store_.unanswered_) {
            // Only a probe can really clear a standing mark: for any other call this branch is
            // reached just when the mark is already clear. A slow call that began earlier and now
            // succeeds therefore leaves it standing.
            store_.unanswered_ = false;
        }
        // Whatever the outcome, the next call may now be the probe if the mark still stands.
        if (probe_) {
            store_.probing_ = false;
        }
    }

    // Gives back the place taken in the constructor, with or without a usable connection. A
    // healthy connection becomes idle and stays counted in open_; a missing or broken one is taken
    // off the count, which lets a waiting caller open a fresh one.
    void Release(std::unique_ptr<Connection> connection, bool timedOut) {
        const std::lock_guard lock(store_.poolMutex_);
        EndProbe(timedOut);
        if (connection && !connection->Broken()) {
            store_.idle_.push_back(std::move(connection));
        } else {
            --store_.open_;
        }
        // One place became free, so one waiter is enough.
        store_.poolAvailable_.notify_one();
    }

    PgStore& store_;
    std::unique_ptr<Connection> connection_;
    bool probe_ = false;
};

PgStore::PgStore(std::string conninfo, PgStoreOptions options)
    : conninfo_(std::move(conninfo)), options_(options) {
    // With a limit of 0 no connection could ever be opened, and each call would wait out its
    // deadline.
    if (options_.connections == 0) {
        options_.connections = 1;
    }
    // Needs the database at construction: a store that can't connect or can't bring the schema up
    // to date throws StoreError instead of existing half ready.
    Migrate();
}

PgStore::~PgStore() = default;

// Brings the schema to kSchemaVersion in one transaction. PostgreSQL can roll back table changes,
// so a step that fails leaves the database at its former version with nothing half applied.
void PgStore::Migrate() {
    Lease lease(*this, kMaintenanceTimeoutMs);
    Connection& connection = *lease;
    Transaction transaction(connection);
    // Lifts the server's limit for this transaction alone, since a step, or the wait for another
    // process's migration, may outlast a request. The lease's own ten-minute deadline still
    // applies.
    connection.Execute("SET LOCAL statement_timeout = 0");
    // Taken before the version is read: of two servers starting together, the second waits here
    // and then finds the steps already done.
    connection.Run(kLock, Params().Text(kSchemaLock));
    connection.Execute("CREATE TABLE IF NOT EXISTS grubtide_schema(version integer NOT NULL)");
    const Result current = connection.Query("SELECT version FROM grubtide_schema");
    // No row means a fresh database, which starts at version 0 and runs every step.
    const std::int64_t version = current.Rows() > 0 ? current.Int(0, 0) : 0;
    if (version > kSchemaVersion) {
        throw StoreError("the database has schema version " + std::to_string(version) +
                         ", newer than this server understands (" + std::to_string(kSchemaVersion) +
                         ")");
    }
    if (version == kSchemaVersion) {
        return;  // the destructor ends the transaction
    }
    // A database at version 2 runs entries 2, 3 and so on up to kSchemaVersion - 1. Steps that
    // databases have already run are not repeated, so a schema change needs a new entry at the
    // end, not an edit of an old one.
    for (std::int64_t step = version; step < kSchemaVersion; ++step) {
        connection.Execute(kMigrations[static_cast<std::size_t>(step)]);
    }
    // Both versions are compile-time constants, not values from outside.
    std::string record = current.Rows() > 0 ? "UPDATE grubtide_schema SET version = "
                                            : "INSERT INTO grubtide_schema VALUES (";
    // Completes either "... SET version = N" or "... VALUES (N)". The table holds a single row,
    // inserted by the first migration and updated by later ones.
    record.append(std::to_string(kSchemaVersion)).append(current.Rows() > 0 ? "" : ")");
    connection.Execute(record);
    transaction.Commit();
}

// Checks first and inserts after, all under the identity lock. The order of the checks decides
// which outcome is reported when several apply: e-mail, then player, then id. Each early return
// rolls back, which also frees the lock.
CreateOutcome PgStore::CreateAccount(const AccountRow& account, std::int64_t nowMs) {
    Lease lease(*this);
    Connection& connection = *lease;
    Transaction transaction(connection);
    // Identities are made one at a time across all processes, so the checks below hold until
    // the commit, as they do under SQLite's single writer.
    connection.Run(kLock, Params().Text(kIdentityLock));
    if (!account.emailKey.empty() &&
        FindAccount(connection, kFindAccountByEmail, account.emailKey)) {
        return CreateOutcome::kEmailTaken;
    }
    if (!account.gamePlayerId.empty() &&
        FindAccount(connection, kFindAccountByPlayer, account.gamePlayerId)) {
        return CreateOutcome::kPlayerLinked;
    }
    // Looks among all principals, so an id already used by a device is taken as well.
    if (PrincipalExists(connection, account.uid)) {
        return CreateOutcome::kIdTaken;
    }
    InsertPrincipal(connection, account.uid, PrincipalKind::kAccount, nowMs);
    // Missing e-mail and player bind NULL because those columns are unique: many NULLs may stand
    // side by side, while a second empty text would be refused.
    connection.Run(kInsertAccount, Params()
                                       .Text(account.uid)
                                       .TextOrNull(account.emailKey)
                                       .TextOrNull(account.email)
                                       .Text(account.displayName)
                                       .TextOrNull(account.passwordHash)
                                       .TextOrNull(account.gamePlayerId)
                                       .Int(nowMs));
    transaction.Commit();
    return CreateOutcome::kCreated;
}

std::optional<AccountRow> PgStore::FindAccountByEmail(std::string_view emailKey) {
    Lease lease(*this);
    return FindAccount(*lease, kFindAccountByEmail, emailKey);
}

std::optional<AccountRow> PgStore::FindAccountById(std::string_view uid) {
    Lease lease(*this);
    return FindAccount(*lease, kFindAccountById, uid);
}

std::optional<AccountRow> PgStore::FindAccountByPlayer(std::string_view playerId) {
    Lease lease(*this);
    return FindAccount(*lease, kFindAccountByPlayer, playerId);
}

// An unknown uid changes no row and isn't reported.
void PgStore::UpdatePasswordHash(std::string_view uid, std::string_view passwordHash) {
    Lease lease(*this);
    (*lease).Run(kUpdatePasswordHash, Params().Text(uid).Text(passwordHash));
}

// The statement updates only while no player is linked, so of two simultaneous links one wins.
// False means an unknown account or one that already has a player. A player linked to another
// account breaks the column's uniqueness and throws StoreError instead.
bool PgStore::LinkAccountPlayer(std::string_view uid, std::string_view playerId) {
    Lease lease(*this);
    return (*lease).Run(kLinkAccountPlayer, Params().Text(uid).Text(playerId)).Rows() > 0;
}

// No row means no failure on record, since clearing deletes the row.
LoginFailures PgStore::GetLoginFailures(std::string_view emailKey) {
    Lease lease(*this);
    const Result result = (*lease).Run(kGetLoginFailures, Params().Text(emailKey));
    if (result.Rows() == 0) {
        return {};
    }
    return {result.Int(0, 0), result.Int(0, 1)};
}

// A single upsert adds 1 to the stored count, or starts it at 1, so failures recorded at the same
// moment by several processes are all counted.
void PgStore::RecordLoginFailure(std::string_view emailKey, std::int64_t nowMs) {
    Lease lease(*this);
    (*lease).Run(kRecordLoginFailure, Params().Text(emailKey).Int(nowMs));
}

void PgStore::ClearLoginFailures(std::string_view emailKey) {
    Lease lease(*this);
    (*lease).Run(kClearLoginFailures, Params().Text(emailKey));
}

// The kind is stored as its enumerator's number, so the values of PrincipalKind must not be
// renumbered while such rows exist.
void PgStore::CreateSession(const SessionRow& session) {
    Lease lease(*this);
    (*lease).Run(kInsertSession, Params()
                                     .Text(session.tokenDigest)
                                     .Text(session.principalId)
                                     .Int(static_cast<std::int64_t>(session.kind))
                                     .Int(session.expiresAtMs));
}

// Expiry isn't tested here: a session past its time is still returned until it is pruned, and the
// caller has to compare expiresAtMs.
std::optional<SessionRow> PgStore::FindSession(std::string_view tokenDigest) {
    Lease lease(*this);
    const Result result = (*lease).Run(kFindSession, Params().Text(tokenDigest));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    SessionRow session;
    session.tokenDigest = result.Text(0, 0);
    session.principalId = result.Text(0, 1);
    session.kind = static_cast<PrincipalKind>(result.Int(0, 2));
    session.expiresAtMs = result.Int(0, 3);
    return session;
}

// Deleting a session that isn't there is no error, so a repeated call does no harm.
void PgStore::DeleteSession(std::string_view tokenDigest) {
    Lease lease(*this);
    (*lease).Run(kDeleteSession, Params().Text(tokenDigest));
}

// Uses the same lock as CreateAccount because both take ids from the principals table; without it
// an account and a device could both pass the check for the same id.
CreateOutcome PgStore::CreateDevice(const DeviceRow& device, std::int64_t nowMs) {
    Lease lease(*this);
    Connection& connection = *lease;
    Transaction transaction(connection);
    connection.Run(kLock, Params().Text(kIdentityLock));
    if (PrincipalExists(connection, device.deviceId)) {
        return CreateOutcome::kIdTaken;
    }
    InsertPrincipal(connection, device.deviceId, PrincipalKind::kDevice, nowMs);
    connection.Run(kInsertDevice,
                   Params().Text(device.deviceId).Text(device.secretDigest).Int(nowMs));
    transaction.Commit();
    return CreateOutcome::kCreated;
}

std::optional<DeviceRow> PgStore::FindDevice(std::string_view deviceId) {
    Lease lease(*this);
    const Result result = (*lease).Run(kFindDevice, Params().Text(deviceId));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    return DeviceRow{result.Text(0, 0), result.Text(0, 1)};
}

void PgStore::UpdateDeviceSecret(std::string_view deviceId, std::string_view secretDigest) {
    Lease lease(*this);
    (*lease).Run(kUpdateDeviceSecret, Params().Text(deviceId).Text(secretDigest));
}

// Players are no principals: the id is checked against the players table alone and may equal that
// of an account or a device.
CreateOutcome PgStore::CreatePlayer(const PlayerRow& player, std::int64_t nowMs) {
    Lease lease(*this);
    Connection& connection = *lease;
    Transaction transaction(connection);
    connection.Run(kLock, Params().Text(kIdentityLock));
    // Checked so that a duplicate is reported as an outcome; the bare insert would throw on the
    // primary key.
    if (connection.Run(kFindPlayer, Params().Text(player.playerId)).Rows() > 0) {
        return CreateOutcome::kIdTaken;
    }
    connection.Run(kInsertPlayer, Params()
                                      .Text(player.playerId)
                                      .Text(player.secretDigest)
                                      .Text(player.displayName)
                                      .Int(nowMs));
    transaction.Commit();
    return CreateOutcome::kCreated;
}

std::optional<PlayerRow> PgStore::FindPlayer(std::string_view playerId) {
    Lease lease(*this);
    const Result result = (*lease).Run(kFindPlayer, Params().Text(playerId));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    return PlayerRow{result.Text(0, 0), result.Text(0, 1), result.Text(0, 2)};
}

void PgStore::UpdatePlayerName(std::string_view playerId, std::string_view displayName) {
    Lease lease(*this);
    (*lease).Run(kUpdatePlayerName, Params().Text(playerId).Text(displayName));
}

void PgStore::UpdatePlayerSecret(std::string_view playerId, std::string_view secretDigest) {
    Lease lease(*this);
    (*lease).Run(kUpdatePlayerSecret, Params().Text(playerId).Text(secretDigest));
}

// The digest is the primary key, so adding one that is already stored throws StoreError.
void PgStore::CreateAccessCode(std::string_view codeDigest, std::string_view playerId,
                               std::int64_t expiresAtMs) {
    Lease lease(*this);
    (*lease).Run(kInsertAccessCode, Params().Text(codeDigest).Text(playerId).Int(expiresAtMs));
}

// The code is gone after this call even if it had expired; its expiry is returned so that the
// caller can still refuse it.
std::optional<Store::ConsumedCode> PgStore::ConsumeAccessCode(std::string_view codeDigest) {
    Lease lease(*this);
    // One DELETE ... RETURNING: finding and spending the code cannot be split by a second use.
    const Result result = (*lease).Run(kConsumeAccessCode, Params().Text(codeDigest));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    return ConsumedCode{result.Text(0, 0), result.Int(0, 1)};
}

// Takes no lock, so an edit in progress neither delays it nor shows through. A path with nothing
// stored gives an empty vector.
std::vector<RecordNode> PgStore::ReadRecord(std::string_view ownerId, std::string_view path) {
    Lease lease(*this);
    // One statement, so the nodes come from one snapshot.
    return Subtree(*lease, ownerId, path);
}

// Runs the caller's edit as one transaction with the record's row locked. The editor sees its own
// changes through rows, and an exception from it undoes them all.
void PgStore::EditRecord(std::string_view ownerId, const RecordEditor& edit, std::int64_t nowMs) {
    Lease lease(*this);
    Connection& connection = *lease;
    Transaction transaction(connection);
    PgRecordRows rows(connection, ownerId, nowMs);
    // An editor that answers false wants nothing kept: the transaction rolls back, along with the
    // row PgRecordRows may have made for a new record.
    if (!edit(rows)) {
        return;
    }
    // Has to come before the commit, since the new size and counter exist only in memory until
    // here.
    rows.Finish(nowMs);
    transaction.Commit();
}

ScoreSubmission PgStore::SubmitScore(std::string_view boardId, std::string_view playerId,
                                     std::int64_t score, std::int64_t nowMs) {
    Lease lease(*this);
    Connection& connection = *lease;
    // The upsert returns a row only when the score is the player's first or beats the stored one.
    // With 500 stored, 600 gives {600, true}, while 400 or another 500 returns no row and the
    // stored best is read next. An equal score keeps the older sequence, and with it the better
    // rank among ties.
    const Result raised =
        connection.Run(kSubmitScore, Params().Text(boardId).Text(playerId).Int(score).Int(nowMs));
    if (raised.Rows() > 0) {
        return {score, true};
    }
    const Result best = connection.Run(kFindScore, Params().Text(boardId).Text(playerId));
    // Falls back to the reported score should the row have vanished between the two statements.
    return {best.Rows() > 0 ? best.Int(0, 0) : score, false};
}

// Best scores first, ties by who reached the score earlier. The name is the linked account's when
// it has a non-empty one, otherwise the player's own.
std::vector<ScoreEntry> PgStore::TopScores(std::string_view boardId, std::size_t limit) {
    Lease lease(*this);
    const Result result =
        (*lease).Run(kTopScores, Params().Text(boardId).Int(static_cast<std::int64_t>(limit)));
    std::vector<ScoreEntry> entries;
    entries.reserve(static_cast<std::size_t>(result.Rows()));
    for (int row = 0; row < result.Rows(); ++row) {
        // The last field stays empty: these scores were not tied to a stored run, unlike those of
        // BoardTop.
        entries.push_back({result.Text(row, 0), result.Text(row, 1), result.Int(row, 2), {}});
    }
    return entries;
}

namespace {

// The column numbers follow GRUBTIDE_RUN_COLUMNS. With kPlayerRuns the record comes back empty,
// because that statement selects '' in its place.
RunRow ReadRun(const Result& result, int row) {
    RunRow run;
    run.runId = result.Text(row, 0);
    run.playerId = result.Text(row, 1);
    run.board = result.Text(row, 2);
    run.clientKey = result.Text(row, 3);
    run.claimedScore = result.Int(row, 4);
    run.frames = result.Int(row, 5);
    run.record = result.Text(row, 6);
    run.status = static_cast<RunStatus>(result.Int(row, 7));
    run.reason = result.Text(row, 8);
    run.score = result.Int(row, 9);
    run.uploadedMs = result.Int(row, 10);
    run.finishedMs = result.Int(row, 11);
    run.attempts = result.Int(row, 12);
    run.cause = result.Text(row, 13);
    run.cpuMs = result.Int(row, 14);
    run.fingerprint = result.Text(row, 15);
    run.offline = result.Int(row, 16) != 0;
    return run;
}

// Takes the connection instead of leasing one, so a caller inside a transaction sees its own
// uncommitted changes and doesn't wait for a second connection.
std::optional<RunRow> FindRunIn(Connection& connection, std::string_view runId) {
    const Result result = connection.Run(kFindRun, Params().Text(runId));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    return ReadRun(result, 0);
}

}  // namespace

// Stores an uploaded run or finds the one that stands for it, and returns the stored row either
// way. `created` must point to a bool; it tells the two cases apart. The upload lock is held to
// the end of the transaction, so the search for a copy and the insert act as one step.
RunRow PgStore::AddRun(const RunRow& run, bool* created) {
    Lease lease(*this);
    Connection& connection = *lease;
    Transaction transaction(connection);
    // Uploads take turns, so two players sending the same game at once cannot both be first.
    connection.Run(kLock, Params().Text(kUploadLock));
    // An empty fingerprint can't identify a copy, so such runs skip the search.
    if (!run.fingerprint.empty()) {
        const Result copy =
            connection.Run(kFindCopy, Params().Text(run.fingerprint).Text(run.playerId));
        // Another player already sent this game: nothing is stored, and the earliest such run is
        // returned. Its playerId differs from the uploader's, which is how the caller can
        // recognise this case.
        if (copy.Rows() > 0) {
            *created = false;
            std::optional<RunRow> original = FindRunIn(connection, copy.Text(0, 0));
            if (!original) {
                throw StoreError("a stored run could not be read back");
            }
            transaction.Commit();
            return *original;
        }
    }
    // A player who sends the same clientKey again hits the unique pair of player and key, and the
    // insert does nothing.
    const Result inserted = connection.Run(kInsertRun, Params()
                                                           .Text(run.runId)
                                                           .Text(run.playerId)
                                                           .Text(run.board)
                                                           .Text(run.clientKey)
                                                           .Int(run.claimedScore)
                                                           .Int(run.frames)
                                                           .Text(run.record)
                                                           .Int(run.uploadedMs)
                                                           .Text(run.fingerprint)
                                                           .Int(run.offline ? 1 : 0));
    *created = inserted.Rows() > 0;
    // Looked up by player and key, not by run.runId: for a repeated upload the stored run has the
    // id of the first one, and that is what the client should get back.
    const Result stored =
        connection.Run(kFindRunByKey, Params().Text(run.playerId).Text(run.clientKey));
    if (stored.Rows() == 0) {
        throw StoreError("a stored run could not be read back");
    }
    transaction.Commit();
    return ReadRun(stored, 0);
}

// Noting the same start again for the same player does nothing, so the first time remains.
void PgStore::NoteRunStart(std::string_view startDigest, std::string_view playerId,
                           std::int64_t nowMs) {
    Lease lease(*this);
    (*lease).Run(kNoteRunStart, Params().Text(startDigest).Text(playerId).Int(nowMs));
}

// True when some other player has this start on record; the player's own entry doesn't count.
bool PgStore::StartedByAnother(std::string_view startDigest, std::string_view playerId) {
    Lease lease(*this);
    return (*lease).Run(kStartedByAnother, Params().Text(startDigest).Text(playerId)).Rows() > 0;
}

// Removes starts older than beforeMs; from then on StartedByAnother no longer knows of them.
void PgStore::PruneRunStarts(std::int64_t beforeMs) {
    Lease lease(*this);
    (*lease).Run(kPruneRunStarts, Params().Int(beforeMs));
}

std::optional<RunRow> PgStore::FindRun(std::string_view runId) {
    Lease lease(*this);
    return FindRunIn(*lease, runId);
}

// Newest first, at most `limit`, with the record of each run left empty. FindRun gives the full
// row.
std::vector<RunRow> PgStore::PlayerRuns(std::string_view playerId, std::size_t limit) {
    Lease lease(*this);
    const Result result =
        (*lease).Run(kPlayerRuns, Params().Text(playerId).Int(static_cast<std::int64_t>(limit)));
    std::vector<RunRow> runs;
    for (int row = 0; row < result.Rows(); ++row) {
        runs.push_back(ReadRun(result, row));
    }
    return runs;
}

// Counts status 0 and 1, the runs waiting and those claimed by a verifier.
std::int64_t PgStore::UnfinishedRuns() {
    Lease lease(*this);
    const Result result = (*lease).Run(kUnfinishedRuns);
    return result.Rows() > 0 ? result.Int(0, 0) : 0;
}

std::int64_t PgStore::UnfinishedRuns(std::string_view playerId) {
    Lease lease(*this);
    const Result result = (*lease).Run(kPlayerUnfinishedRuns, Params().Text(playerId));
    return result.Rows() > 0 ? result.Int(0, 0) : 0;
}

// Picks one waiting run for a verifier and marks it claimed. The claim lock is held from weighing
// the lines to the commit, so two verifiers can't choose the same run or decide on outdated
// figures.
std::optional<RunRow> PgStore::ClaimRun(const RunClaim& claim) {
    Lease lease(*this);
    Connection& connection = *lease;
    Transaction transaction(connection);
    // Claims across processes take turns: each weighs every line, then takes one.
    connection.Run(kLock, Params().Text(kClaimLock));
    // Each player has one row at most: the oldest run that is waiting, or whose claim has expired.
    // Runs this same verifier gave back are left out until their retry_at. The second value starts
    // the window for used processor time: at now = 10 000 000 with a window of 3 600 000 ms,
    // checks from 6 400 000 on count.
    const Result heads = connection.Run(
        kWaitingLines,
        Params().Int(claim.nowMs).Int(claim.nowMs - claim.policy.windowMs).Text(claim.verifierId));
    std::vector<LineHead> lines;
    for (int row = 0; row < heads.Rows(); ++row) {
        LineHead line;
        line.playerId = heads.Text(row, 0);
        line.runId = heads.Text(row, 1);
        line.sequence = heads.Int(row, 2);
        line.frames = heads.Int(row, 3);
        // Processor time of the player's checks within the window, including those of runs that
        // were released.
        line.usedMs = heads.Int(row, 4);
        // The player's runs that other claims hold right now; expired claims don't count.
        line.busy = heads.Int(row, 5);
        // The size of those runs in thousands of frames, each rounded up before summing: 1500 and
        // 200 frames count as 2 + 1 = 3.
        line.busyThousands = heads.Int(row, 6);
        lines.push_back(std::move(line));
    }
    const std::optional<std::size_t> pick = PickLine(lines, claim.policy, claim.quickLane);
    // Nothing may be claimed now; returning rolls back, which changes nothing and frees the claim
    // lock.
    if (!pick) {
        return std::nullopt;
    }
    // Also counts one more attempt. The claim runs out at nowMs + leaseMs; if the verifier has not
    // reported by then, the run shows up as waiting again in a later call.
    connection.Run(kClaimRun, Params().Text(lines[*pick].runId).Int(claim.nowMs + claim.leaseMs));
    // Read after the update and inside the same transaction, so the returned run already shows its
    // new status and attempt count.
    std::optional<RunRow> run = FindRunIn(connection, lines[*pick].runId);
    transaction.Commit();
    return run;
}

// Ends a claimed run and, when accepted, updates the player's best in the same statement, so the
// two can't disagree. Only a run in status 1 is touched: the first ending wins, and a later one
// for the same run returns false and changes nothing. On equal scores the earlier upload takes the
// place, so 900 with sequence 7 replaces 900 with sequence 12.
bool PgStore::FinishRun(std::string_view runId, const RunEnding& ending, std::int64_t nowMs) {
    Lease lease(*this);
    // The statement writes to the board only when the status it is given equals 2, so
    // RunStatus::kAccepted has to keep that number. A refused run is stored with score 0, whatever
    // the ending says. The processor time is added to what earlier attempts used.
    const Result result = (*lease).Run(
        kFinishRun, Params()
                        .Text(runId)
                        .Int(static_cast<std::int64_t>(ending.accepted ? RunStatus::kAccepted
                                                                       : RunStatus::kRefused))
                        .Int(ending.accepted ? ending.score : 0)
                        .Text(ending.reason)
                        .Int(nowMs)
                        .Text(ending.cause)
                        .Int(ending.cpuMs));
    // The count comes back as a row even when it is 0, so the value has to be looked at, not just
    // the number of rows.
    return result.Rows() > 0 && result.Int(0, 0) > 0;
}

// Puts a claimed run back in the queue without a verdict. The verifier's id and retryAtMs keep
// that verifier from getting it again before then, while others may take it at once. Its processor
// time still counts towards the player's use, and the attempt stays counted. A run that is no
// longer claimed is left alone.
void PgStore::ReleaseRun(std::string_view runId, const RunEnding& ending,
                         std::string_view verifierId, std::int64_t retryAtMs, std::int64_t nowMs) {
    Lease lease(*this);
    (void)(*lease).Run(kReleaseRun, Params()
                                        .Text(runId)
                                        .Text(ending.cause)
                                        .Text(ending.reason)
                                        .Int(ending.cpuMs)
                                        .Int(nowMs)
                                        .Text(verifierId)
                                        .Int(retryAtMs));
}

std::vector<ScoreEntry> PgStore::BoardTop(std::string_view board, std::size_t offset,
                                          std::size_t limit) {
    Lease lease(*this);
    // The statement takes the limit as $2 and the offset as $3, the reverse of this method's own
    // argument order.
    const Result result = (*lease).Run(kBoardTop, Params()
                                                      .Text(board)
                                                      .Int(static_cast<std::int64_t>(limit))
                                                      .Int(static_cast<std::int64_t>(offset)));
    std::vector<ScoreEntry> entries;
    for (int row = 0; row < result.Rows(); ++row) {
        entries.push_back(
            {result.Text(row, 0), result.Text(row, 1), result.Int(row, 2), result.Text(row, 3)});
    }
    return entries;
}

// A player has one row per board at most, so this is the number of players on it.
std::int64_t PgStore::BoardSize(std::string_view board) {
    Lease lease(*this);
    const Result result = (*lease).Run(kBoardSize, Params().Text(board));
    return result.Rows() > 0 ? result.Int(0, 0) : 0;
}

// The rank is 1 plus the number of entries ahead, ordered as in BoardTop: higher scores, then
// equal scores with a lower sequence. On a board of 900, 900 and 700, the later 900 is second and
// the 700 third.
std::optional<BoardStanding> PgStore::FindStanding(std::string_view board,
                                                   std::string_view playerId) {
    Lease lease(*this);
    const Result result = (*lease).Run(kBoardStanding, Params().Text(board).Text(playerId));
    if (result.Rows() == 0) {
        return std::nullopt;
    }
    // The statement returns the score first and the rank second; the struct takes them the other
    // way round.
    return BoardStanding{result.Int(0, 1), result.Int(0, 0)};
}

// Returns 0 when the call is allowed, otherwise the milliseconds to wait. The stored tat moves one
// increment ahead per allowed call and may lead now by at most the tolerance. With increment 1000
// and tolerance 3000, three calls at 10 000 bring tat to 13 000; a fourth would need a lead of
// 4000, so it is refused and tat stays.
std::int64_t PgStore::TakeRate(std::string_view key, std::int64_t nowMs, const RateStep& step) {
    // A tolerance of 0 or less means no limit, and the database isn't asked.
    if (step.toleranceMs <= 0) {
        return 0;
    }
    Lease lease(*this);
    const Result result = (*lease).Run(
        kTakeRate, Params().Text(key).Int(nowMs).Int(step.incrementMs).Int(step.toleranceMs));
    if (result.Bool(0, 0)) {
        return 0;
    }
    // Continuing that example: 13 000 + 1000 - 10 000 - 3000 = 1000 ms to wait. At least 1 is
    // returned, since 0 would read as allowed.
    return std::max<std::int64_t>(
        1, std::max(result.Int(0, 1), nowMs) + step.incrementMs - nowMs - step.toleranceMs);
}

// Deletes in one transaction what has passed its time. As maintenance it gets the long deadline,
// and it fails at once while the database is marked as not answering.
void PgStore::PruneExpired(std::int64_t expiredBeforeMs, std::int64_t failuresBeforeMs) {
    Lease lease(*this, kMaintenanceTimeoutMs);
    Connection& connection = *lease;
    Transaction transaction(connection);
    // SET LOCAL ends with the transaction, so the connection goes back to the pool with the normal
    // statement limit.
    connection.Execute("SET LOCAL statement_timeout = " + std::to_string(kMaintenanceTimeoutMs));
    connection.Run(kPruneSessions, Params().Int(expiredBeforeMs));
    connection.Run(kPruneAccessCodes, Params().Int(expiredBeforeMs));
    connection.Run(kPruneLoginFailures, Params().Int(failuresBeforeMs));
    // A rate whose tat has passed behaves just like a key never seen, because the statement takes
    // the later of tat and now. Deleting it loses nothing as long as the cutoff isn't in the
    // future.
    connection.Run(kPruneRates, Params().Int(expiredBeforeMs));
    transaction.Commit();
}

// Does one round trip and throws StoreError if it fails. It goes through a Lease like other calls,
// so it can serve as the probe that clears the mark, and it fails at once while another probe is
// running.
void PgStore::CheckAvailable() {
    Lease lease(*this);
    (*lease).Execute("SELECT 1");
}

}  // namespace grubtide::server
