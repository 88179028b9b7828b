// The store suite, one table of cases over both stores (SQLite and PostgreSQL), then what only
// the SQLite file has (its file format, its migrations).
#include "server/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include <libpq-fe.h>

#include "TempPostgres.h"
#include "TestServer.h"
#include "server/PgStore.h"
#include "server/RecordTree.h"

namespace grubtide::server {
namespace {

using testing::TempFolder;

// Only the uid and the email vary, so a test decides by these two which rows collide. The key and
// the shown email are the same text, which lets a test look an account up by the address it passed
// in. The name "Ann" is what a linked player's rows are later expected to show.
AccountRow Account(const std::string& uid, const std::string& email) {
    AccountRow account;
    account.uid = uid;
    account.emailKey = email;
    account.email = email;
    account.displayName = "Ann";
    account.passwordHash = "hash";
    return account;
}

// An edit that replaces the whole record with `json`.
RecordEditor WriteRecord(const std::string& json) {
    // The text is captured by value, so the editor can outlive the argument it was made from.
    // Returning true tells the store to keep the edit; an editor that returns false has its
    // changes dropped, as AnEditThatThrowsChangesNothing checks.
    return [json](RecordRows& rows) {
        Json value;
        EXPECT_EQ(ParseStrictJson(json, value), "");
        SetNode(rows, {}, value);
        return true;
    };
}

// The empty pointer names the root, so this reads the whole record back as one text. Tests compare
// that text exactly, key order included.
std::string RecordText(Store& store, std::string_view owner) {
    return NodesToJson(store.ReadRecord(owner, ""));
}

// Works on the file behind the store's back, so no store may have it open. sqlite3_open makes the
// file if it is absent and sqlite3_exec runs each statement of the text in turn, so one call can
// also build a whole database. A failed ASSERT here leaves only this helper; the calling test runs
// on.
void SetPragma(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(SqliteStore, ReopenedFileHoldsEverythingAcknowledged) {
    TempFolder folder;
    const auto file = folder.Path() / "store.db";
    {
        // The inner scope ends the first store before the file is opened again, so what the second
        // one finds must have come from the file and not from memory.
        SqliteStore store(file);
        ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1),
                  CreateOutcome::kCreated);
        store.EditRecord("u1", WriteRecord(R"({"hearts":5})"), 1);
    }
    SqliteStore reopened(file);
    ASSERT_TRUE(reopened.FindAccountByEmail("ann@example.com"));
    EXPECT_EQ(reopened.FindAccountByEmail("ann@example.com")->uid, "u1");
    EXPECT_EQ(RecordText(reopened, "u1"), R"({"hearts":5})");
}

// Version 1 kept each record as one JSON text; opening such a file turns them into nodes.
TEST(SqliteStore, MigratesVersionOneRecordTextsToNodes) {
    TempFolder folder;
    const auto file = folder.Path() / "v1.db";
    SetPragma(file,
              "CREATE TABLE principals(id TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
              "  created_at INTEGER NOT NULL) WITHOUT ROWID;"
              "CREATE TABLE records(owner_id TEXT PRIMARY KEY REFERENCES principals(id),"
              "  document TEXT NOT NULL, updated_at INTEGER NOT NULL);"
              "INSERT INTO principals VALUES('u1', 1, 0), ('u2', 2, 0);"
              "INSERT INTO records VALUES('u1', '{\"b\":{\"y\":1,\"x\":\"t\"},\"a\":2.5}', 0),"
              "  ('u2', '7', 0);"
              "PRAGMA application_id=1196577860; PRAGMA user_version=1;");
    SqliteStore store(file);
    // Neither level is in alphabetical order: "b" stands before "a" and "y" before "x". The
    // migration has to keep the order as written; sorting the keys would fail here.
    EXPECT_EQ(RecordText(store, "u1"), R"({"b":{"y":1,"x":"t"},"a":2.5})");
    EXPECT_EQ(RecordText(store, "u2"), "7");
    // Reads a single node below the root, which works only if the old text was really split into
    // nodes. The string comes back as JSON, with its quotes.
    EXPECT_EQ(NodesToJson(store.ReadRecord("u1", "/b/x")), R"("t")");
}

TEST(SqliteStore, RefusesNewerSchemasAndForeignFiles) {
    TempFolder folder;
    const auto ours = folder.Path() / "ours.db";
    { SqliteStore store(ours); }
    // The store above lives only within its braces, so the file has its schema and is closed by
    // the time the version is raised.
    SetPragma(ours, "PRAGMA user_version=99");
    // The braces matter: as a statement, SqliteStore(ours) would declare a new variable called
    // ours instead of opening the file.
    EXPECT_THROW(SqliteStore{ours}, StoreError);

    const auto foreign = folder.Path() / "foreign.db";
    // A database with another application id and a table of its own stands for some other
    // program's file. It must be turned down rather than given the store's tables.
    SetPragma(foreign, "PRAGMA application_id=1234; CREATE TABLE t(x)");
    EXPECT_THROW(SqliteStore{foreign}, StoreError);
}

// Each test gets a new fixture, so a store of its own. The order of the members counts: the folder
// is made before the store that may live in it, and members are destroyed in reverse, so the store
// closes before its folder goes. The reference comes last because it binds to what owned_ holds.
class StoreTest : public ::testing::TestWithParam<testing::StoreKind> {
protected:
    TempFolder folder_;
    std::unique_ptr<Store> owned_ = testing::MakeStore(GetParam(), folder_);
    Store& store = *owned_;
};

// With an empty prefix the suite keeps its plain name, and the lambda ends each test's name with
// the store's name instead of an index, so a failure tells which store it was.
INSTANTIATE_TEST_SUITE_P(, StoreTest, ::testing::ValuesIn(testing::kAllStores),
                         [](const auto& info) { return testing::StoreName(info.param); });

TEST_P(StoreTest, IdsAreSharedBetweenAccountsAndDevicesAndEmailsAreUnique) {
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    // Each case collides on one thing only: here the id is new and the email taken, on the next
    // line the other way round. Which outcome wins when both are taken is left open.
    EXPECT_EQ(store.CreateAccount(Account("u2", "ann@example.com"), 1), CreateOutcome::kEmailTaken);
    EXPECT_EQ(store.CreateAccount(Account("u1", "bob@example.com"), 1), CreateOutcome::kIdTaken);
    EXPECT_EQ(store.CreateDevice({"u1", "digest"}, 1), CreateOutcome::kIdTaken);
    EXPECT_EQ(store.CreateDevice({"device-1", "digest"}, 1), CreateOutcome::kCreated);
    // The reverse direction: an id first used by a device is closed to accounts as well.
    EXPECT_EQ(store.CreateAccount(Account("device-1", "cy@example.com"), 1),
              CreateOutcome::kIdTaken);
}

TEST_P(StoreTest, AccessCodeIsSpentByItsFirstUse) {
    store.CreateAccessCode("code-digest", "player-1", 5000);
    // No clock is passed in, so the call cannot judge the code's age; it hands back the expiry
    // with the row for the caller to compare.
    const auto first = store.ConsumeAccessCode("code-digest");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->playerId, "player-1");
    EXPECT_EQ(first->expiresAtMs, 5000);
    EXPECT_FALSE(store.ConsumeAccessCode("code-digest"));
}

TEST_P(StoreTest, ScoresKeepEachBestAndRankTiesByWhoGotThereFirst) {
    for (const char* id : {"p1", "p2", "p3"}) {
        ASSERT_EQ(store.CreatePlayer({id, "digest", std::string("name-") + id}, 1),
                  CreateOutcome::kCreated);
    }
    const std::string board = "board";
    // p2 reports before p1 with the same score and the same time, so only the order of arrival
    // separates them. Ranking ties by player id would put p1 first and fail below.
    EXPECT_TRUE(store.SubmitScore(board, "p2", 100, 10).improved);
    EXPECT_TRUE(store.SubmitScore(board, "p1", 100, 10).improved);  // same time, later
    EXPECT_TRUE(store.SubmitScore(board, "p3", 150, 20).improved);
    // A lower score answers with the best that stands, 100, not with the 90 just sent.
    const ScoreSubmission lower = store.SubmitScore(board, "p1", 90, 30);
    EXPECT_FALSE(lower.improved);
    EXPECT_EQ(lower.best, 100);
    // If this equal score moved p2's time from 10 to 40, p1 would pass it in the ranking checked
    // next.
    EXPECT_FALSE(store.SubmitScore(board, "p2", 100, 40).improved);  // equal keeps its place

    const std::vector<ScoreEntry> top = store.TopScores(board, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].playerId, "p3");
    EXPECT_EQ(top[1].playerId, "p2");
    EXPECT_EQ(top[2].playerId, "p1");
    EXPECT_EQ(top[1].displayName, "name-p2");
    EXPECT_EQ(store.TopScores(board, 1).size(), 1u);
    EXPECT_TRUE(store.TopScores("other", 10).empty());
}

// Builds an upload as it enters the queue. The record text carries the claimed score so that a
// test can tell which upload was stored. The fingerprint and the offline flag keep their defaults
// unless a test sets them.
RunRow WaitingRun(const std::string& id, const std::string& player, const std::string& key,
                  std::int64_t claimed, std::int64_t at) {
    RunRow run;
    run.runId = id;
    run.playerId = player;
    run.board = "endless";
    run.clientKey = key;
    run.claimedScore = claimed;
    run.frames = 100;
    run.record = "{\"record\":" + std::to_string(claimed) + "}";
    run.uploadedMs = at;
    return run;
}

// The time is an argument, so tests let leases and budgets run out by passing a later number
// instead of sleeping. An empty result means that no run may be handed out right now.
std::optional<RunRow> Claim(Store& store, std::int64_t now, std::int64_t lease,
                            const std::string& verifier = "v", const QueuePolicy& policy = {}) {
    RunClaim claim;
    claim.nowMs = now;
    claim.leaseMs = lease;
    claim.verifierId = verifier;
    claim.policy = policy;
    return store.ClaimRun(claim);
}

// What a verifier reports at the end of a check. The cause follows from the outcome, empty for an
// accepted run and "replay" for a refused one; cpuMs is what gets charged to the player's hourly
// budget.
RunEnding Verdict(bool accepted, std::int64_t score, std::string reason = {},
                  std::int64_t cpuMs = 0) {
    RunEnding ending;
    ending.accepted = accepted;
    ending.score = score;
    ending.reason = std::move(reason);
    ending.cause = accepted ? "" : "replay";
    ending.cpuMs = cpuMs;
    return ending;
}

// A game is its player's: another player's upload of the same fingerprint is not stored, and a
// start noted for one player is another's to no one else.
TEST_P(StoreTest, ARunIsItsPlayersAndAStartTheFirstPlayersToNote) {
    for (const char* id : {"p1", "p2"}) {
        ASSERT_EQ(store.CreatePlayer({id, "digest", id}, 1), CreateOutcome::kCreated);
    }
    RunRow original = WaitingRun("r1", "p1", "k1", 500, 10);
    original.fingerprint = "game-a";
    original.offline = true;
    bool created = false;
    ASSERT_EQ(store.AddRun(original, &created).runId, "r1");
    ASSERT_TRUE(created);
    EXPECT_TRUE(store.FindRun("r1")->offline);
    // Id, player and client key all differ from the original's, so the fingerprint is the only
    // thing that can match.
    RunRow copy = WaitingRun("r2", "p2", "k2", 500, 20);
    copy.fingerprint = "game-a";
    const RunRow found = store.AddRun(copy, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(found.runId, "r1") << "the copy finds the original";
    EXPECT_FALSE(store.FindRun("r2"));
    // Same fingerprint and player but a new client key: this is stored as a new run, since the
    // fingerprint only shuts out other players.
    RunRow again = WaitingRun("r3", "p1", "k3", 500, 30);
    again.fingerprint = "game-a";
    EXPECT_EQ(store.AddRun(again, &created).runId, "r3") << "the player's own game sent again";
    EXPECT_TRUE(created);
    RunRow other = WaitingRun("r4", "p2", "k4", 500, 40);
    other.fingerprint = "game-b";
    EXPECT_EQ(store.AddRun(other, &created).runId, "r4");
    EXPECT_FALSE(store.FindRun("r4")->offline);

    store.NoteRunStart("start-a", "p1", 100);
    store.NoteRunStart("start-a", "p1", 200);  // again: nothing changes
    EXPECT_FALSE(store.StartedByAnother("start-a", "p1"));
    EXPECT_TRUE(store.StartedByAnother("start-a", "p2"));
    EXPECT_FALSE(store.StartedByAnother("start-b", "p2"));
    // The start was noted at 100 and again at 200. Pruning up to 150 removes it only because the
    // first time was kept; a refreshed time would have survived and failed the next check.
    store.PruneRunStarts(150);
    EXPECT_FALSE(store.StartedByAnother("start-a", "p2")) << "forgotten with its age";
}

TEST_P(StoreTest, RunsWaitAreClaimedOnceAndOnlyAcceptedOnesReachTheirBoard) {
    for (const char* id : {"p1", "p2", "p3"}) {
        ASSERT_EQ(store.CreatePlayer({id, "digest", std::string("name-") + id}, 1),
                  CreateOutcome::kCreated);
    }
    bool created = false;
    EXPECT_EQ(store.AddRun(WaitingRun("r1", "p1", "k1", 500, 10), &created).runId, "r1");
    EXPECT_TRUE(created);
    // The same upload again is the same run, whatever id the second try made up.
    const RunRow repeat = store.AddRun(WaitingRun("r1-again", "p1", "k1", 500, 11), &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(repeat.runId, "r1");
    EXPECT_EQ(repeat.record, "{\"record\":500}");
    (void)store.AddRun(WaitingRun("r2", "p2", "k1", 500, 20), &created);  // keys are per player
    EXPECT_TRUE(created);
    (void)store.AddRun(WaitingRun("r3", "p3", "k3", 900, 30), &created);
    EXPECT_EQ(store.UnfinishedRuns(), 3);

    // Oldest first, each to one verifier; a lease that runs out hands the run out again.
    const auto a = Claim(store, 100, 1000);
    // Each claim at 100 holds its run until 100 + 1000 = 1100. Uploads were at 10, 20 and 30,
    // which gives the order r1, r2, r3.
    const auto b = Claim(store, 100, 1000);
    const auto c = Claim(store, 100, 1000);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->runId, "r1");
    EXPECT_EQ(b->runId, "r2");
    EXPECT_EQ(c->runId, "r3");
    EXPECT_EQ(c->attempts, 1);
    // At 200 all three leases still run, so there is nothing to hand out even though no run is
    // finished.
    EXPECT_FALSE(Claim(store, 200, 1000));
    // At 1200 the leases have ended and the oldest upload, r1, goes out again. Its attempts count
    // the claims, so it now stands at 2.
    const auto again = Claim(store, 1200, 1000);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->runId, "r1");
    EXPECT_EQ(again->attempts, 2);

    // p2 uploaded the same score later: p1 ranks first. The refused run keeps its reason.
    EXPECT_TRUE(store.FinishRun("r2", Verdict(true, 500), 1300));
    // r2 was finished first, yet r1 must lead: ties go by upload time, 10 before 20, not by when
    // the verdict came. r2's lease had also ended at 1100, and its verdict at 1300 still counted
    // because nobody else had claimed it.
    EXPECT_TRUE(store.FinishRun("r1", Verdict(true, 500), 1300));
    EXPECT_FALSE(store.FinishRun("r1", Verdict(true, 500), 1300)) << "finished already";
    EXPECT_TRUE(store.FinishRun("r3", Verdict(false, 0, "the replayed game scored 400"), 1300));
    const std::vector<ScoreEntry> top = store.BoardTop("endless", 0, 10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].playerId, "p1");
    EXPECT_EQ(top[1].playerId, "p2");
    EXPECT_EQ(top[1].displayName, "name-p2");
    EXPECT_TRUE(store.BoardTop("daily-2026-12-30", 0, 10).empty());
    ASSERT_TRUE(store.FindStanding("endless", "p2"));
    // Ranks count from 1, while the offset given to BoardTop counts from 0.
    EXPECT_EQ(store.FindStanding("endless", "p2")->rank, 2);
    EXPECT_FALSE(store.FindStanding("endless", "p3"));
    EXPECT_EQ(store.FindRun("r3")->status, RunStatus::kRefused);
    EXPECT_EQ(store.FindRun("r3")->reason, "the replayed game scored 400");
    EXPECT_EQ(store.FindRun("r3")->cause, "replay");
    // A refused run is finished too, so it no longer counts as waiting.
    EXPECT_EQ(store.UnfinishedRuns(), 0);

    // A better run of p2 takes the lead; a worse one of p1 changes nothing; a run put back
    // to wait is handed out again.
    (void)store.AddRun(WaitingRun("r4", "p2", "k4", 700, 40), &created);
    (void)store.AddRun(WaitingRun("r5", "p1", "k5", 100, 50), &created);
    const auto r4 = Claim(store, 2000, 1000);
    ASSERT_TRUE(r4);
    // An empty ending with no pause simply puts the run back, so the very next claim at the same
    // time can take it.
    store.ReleaseRun(r4->runId, {}, "other", 0, 2000);
    ASSERT_EQ(Claim(store, 2000, 1000)->runId, "r4");
    ASSERT_EQ(Claim(store, 2000, 1000)->runId, "r5");
    EXPECT_TRUE(store.FinishRun("r4", Verdict(true, 700), 2100));
    EXPECT_TRUE(store.FinishRun("r5", Verdict(true, 100), 2100));
    const std::vector<ScoreEntry> after = store.BoardTop("endless", 0, 10);
    // Four runs have been accepted by now, but the board holds one row for each player: r4
    // replaced r2 for p2, and r5's 100 left r1's 500 standing for p1.
    EXPECT_EQ(store.BoardSize("endless"), 2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].playerId, "p2");
    EXPECT_EQ(after[0].score, 700);
    EXPECT_EQ(after[1].score, 500);
    EXPECT_EQ(after[0].runId, "r4") << "a row names the run that made its score";
    const std::vector<ScoreEntry> second = store.BoardTop("endless", 1, 10);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].playerId, "p1");
    // r5 was uploaded at 50 and r1 at 10. The repeated upload r1-again made no row, so the list
    // holds two.
    const std::vector<RunRow> mine = store.PlayerRuns("p1", 10);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].runId, "r5") << "newest first";
    EXPECT_TRUE(mine[0].record.empty()) << "listings leave the records out";
}

// A flood of one player's runs waits in its own line: the others' lines are taken in turn
// between its runs, a player past the hourly budget waits until the hour lets it go, and a run
// a verifier could not check goes to another verifier first.
TEST_P(StoreTest, EachPlayersRunsWaitInALineOfTheirOwnWithinAnHourlyBudget) {
    for (const char* id : {"flood", "ann", "bob"}) {
        ASSERT_EQ(store.CreatePlayer({id, "digest", id}, 1), CreateOutcome::kCreated);
    }
    bool created = false;
    // All four uploads, at 10 to 13, are older than ann's at 20 and bob's at 30. Going by age
    // alone would check the whole flood first.
    for (int i = 0; i < 4; ++i) {
        (void)store.AddRun(
            WaitingRun("f" + std::to_string(i), "flood", "k" + std::to_string(i), 10, 10 + i),
            &created);
    }
    (void)store.AddRun(WaitingRun("a1", "ann", "k", 10, 20), &created);
    (void)store.AddRun(WaitingRun("b1", "bob", "k", 10, 30), &created);
    QueuePolicy policy;
    policy.budgetMsPerHour = 5000;
    policy.cpuMs = 1000;
    const std::int64_t hour = policy.windowMs;
    std::vector<std::string> order;
    // Claims one run and finishes it at the same moment, so no lease is left over between steps.
    // The verdict is a refusal because only the order and the time charged matter here. False
    // means that nobody's run could go.
    const auto checkOne = [&](std::int64_t now, std::int64_t cpuMs) {
        const std::optional<RunRow> run = Claim(store, now, 60'000, "v", policy);
        if (!run) {
            return false;
        }
        order.push_back(run->runId);
        EXPECT_TRUE(store.FinishRun(run->runId, Verdict(false, 0, "no", cpuMs), now));
        return true;
    };
    // The flood's first run came first; then each line in turn, whoever has used least.
    ASSERT_TRUE(checkOne(1000, 3000));
    // f0 has charged the flood 3000 ms while ann and bob stand at 0, so their runs go next, a1
    // before b1 by upload time. After that the flood's 3000 is still under 5000, which lets f1 go.
    ASSERT_TRUE(checkOne(1000, 100));
    ASSERT_TRUE(checkOne(1000, 100));
    ASSERT_TRUE(checkOne(1000, 3000));  // the flood: 6 s used, past its 5 s budget
    EXPECT_EQ(order, (std::vector<std::string>{"f0", "a1", "b1", "f1"}));
    EXPECT_FALSE(checkOne(2000, 100)) << "the flood waits for its hour";
    // f2 and f3 are still counted: a run held back by the budget stays in the queue and is not
    // refused.
    EXPECT_EQ(store.UnfinishedRuns("flood"), 2);
    EXPECT_EQ(store.UnfinishedRuns("ann"), 0);
    // The flood's charges were made at 1000, so this is one millisecond past a full window after
    // them.
    ASSERT_TRUE(checkOne(1001 + hour, 100)) << "an hour later its budget is back";
    EXPECT_EQ(order.back(), "f2");

    // A run being checked counts at its limit: with the budget that small, the flood's last
    // run waits while one of its runs is being checked.
    (void)store.AddRun(WaitingRun("f9", "flood", "k9", 10, 90), &created);
    // Budget and limit are set equal, so a single run being checked fills the whole budget by
    // itself.
    policy.budgetMsPerHour = 150'000;
    policy.cpuMs = 150'000;
    const std::optional<RunRow> busy = Claim(store, 2 * hour, 60'000, "v", policy);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->runId, "f3");
    // Asking as another verifier shows that the budget holds f9 back, not a pause tied to v.
    EXPECT_FALSE(Claim(store, 2 * hour, 60'000, "w", policy));

    // Could not be checked: another verifier may take it at once, this one after its pause.
    RunEnding crash;
    crash.cause = "crashed";
    crash.reason = "the verifier crashed (SIGSEGV)";
    crash.cpuMs = 200;
    // The pause runs to 2 * hour + 5000 and binds only v. The 200 ms already spent stay with the
    // run, though it has no verdict.
    store.ReleaseRun("f3", crash, "v", 2 * hour + 5000, 2 * hour);
    // With the limit back at 1000 against a budget of 150'000, the budget no longer holds the
    // flood back, so what follows depends on the pause alone.
    policy.cpuMs = 1000;
    const std::optional<RunRow> waiting = store.FindRun("f3");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, RunStatus::kPending);
    EXPECT_EQ(waiting->cause, "crashed");
    EXPECT_EQ(waiting->cpuMs, 200);
    const std::optional<RunRow> mine = Claim(store, 2 * hour + 10, 60'000, "v", policy);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->runId, "f9") << "v waits before it tries f3 again";
    // f9 goes back without a pause, so w has both runs to choose from and must get f3, the older
    // upload.
    store.ReleaseRun("f9", {}, "x", 0, 2 * hour + 10);
    const std::optional<RunRow> other = Claim(store, 2 * hour + 20, 60'000, "w", policy);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->runId, "f3");
    // Putting a run back does not reset its count: v's claim was the first attempt and w's is the
    // second.
    EXPECT_EQ(other->attempts, 2);
}

TEST_P(StoreTest, AnAccountLinksOnePlayerWhoseRowsThenShowTheAccountsName) {
    for (const char* id : {"p1", "p2"}) {
        ASSERT_EQ(store.CreatePlayer({id, "digest", std::string("name-") + id}, 1),
                  CreateOutcome::kCreated);
    }
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    AccountRow nameless = Account("u2", "bo@example.com");
    nameless.displayName.clear();
    ASSERT_EQ(store.CreateAccount(nameless, 1), CreateOutcome::kCreated);
    EXPECT_TRUE(store.LinkAccountPlayer("u1", "p1"));
    // p2 is still free at this point, so the refusal can only come from the link u1 already has.
    // The failed try must not take p2 either, since u2 links it below.
    EXPECT_FALSE(store.LinkAccountPlayer("u1", "p2")) << "an account keeps its first player";
    EXPECT_FALSE(store.LinkAccountPlayer("nobody", "p2"));
    EXPECT_TRUE(store.LinkAccountPlayer("u2", "p2"));
    EXPECT_EQ(store.FindAccountById("u1")->gamePlayerId, "p1");
    (void)store.SubmitScore("board", "p1", 10, 1);
    (void)store.SubmitScore("board", "p2", 5, 2);
    const std::vector<ScoreEntry> top = store.TopScores("board", 10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].displayName, "Ann");
    EXPECT_EQ(top[1].displayName, "name-p2") << "an account without a name shows its player's";
}

TEST_P(StoreTest, AnEditThatThrowsChangesNothing) {
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    store.EditRecord("u1", WriteRecord(R"({"score":1})"), 1);
    // A type known only to this test: the editor's own exception has to come through the store as
    // it is, not wrapped in a StoreError.
    struct Abort {};
    EXPECT_THROW(store.EditRecord(
                     "u1",
                     [](RecordRows& rows) -> bool {
                         // The rows are changed before the throw, so there is something to undo.
                         SetNode(rows, {}, Json::parse(R"({"score":2,"more":3})"));
                         throw Abort{};
                     },
                     2),
                 Abort);
    EXPECT_EQ(RecordText(store, "u1"), R"({"score":1})");
    // Nor does an edit that says it changed nothing.
    store.EditRecord(
        "u1",
        [](RecordRows& rows) {
            SetNode(rows, std::vector<std::string>{"score"}, 5);
            return false;
        },
        3);
    EXPECT_EQ(RecordText(store, "u1"), R"({"score":1})");
}

TEST_P(StoreTest, ConcurrentEditsOfOneRecordAllLand) {
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    constexpr int kThreads = 8;
    constexpr int kEdits = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEdits; ++i) {
                store.EditRecord(
                    "u1",
                    [](RecordRows& rows) {
                        // The first edit finds no root node and counts from 0; each later one
                        // reads the number the edit before it left. Reading and writing happen in
                        // one editor call, so the store must let no other edit of this record in
                        // between, or two threads would both write the same next number.
                        const std::optional<RecordNode> node = rows.Find("");
                        const int count = node ? std::stoi(*node->value) : 0;
                        SetNode(rows, {}, count + 1);
                        return true;
                    },
                    1);
            }
        });
    }
    // The threads use the test's locals by reference, so they must end before those go and before
    // the total is read: 8 * 25 = 200, and one lost edit would leave less.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(RecordText(store, "u1"), std::to_string(kThreads * kEdits));
}

TEST_P(StoreTest, SessionsLoginFailuresSecretsAndRatesRoundTrip) {
    store.CreateSession({"digest-1", "u1", PrincipalKind::kDevice, 5000});
    const auto session = store.FindSession("digest-1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->principalId, "u1");
    EXPECT_EQ(session->kind, PrincipalKind::kDevice);
    EXPECT_EQ(session->expiresAtMs, 5000);
    store.DeleteSession("digest-1");
    EXPECT_FALSE(store.FindSession("digest-1"));

    store.RecordLoginFailure("ann@example.com", 10);
    store.RecordLoginFailure("ann@example.com", 20);
    EXPECT_EQ(store.GetLoginFailures("ann@example.com").count, 2);
    EXPECT_EQ(store.GetLoginFailures("ann@example.com").lastFailureMs, 20);
    store.ClearLoginFailures("ann@example.com");
    // A cleared address reads as zero failures, the same as a count that starts anew.
    EXPECT_EQ(store.GetLoginFailures("ann@example.com").count, 0);

    ASSERT_EQ(store.CreateDevice({"d1", "old"}, 1), CreateOutcome::kCreated);
    store.UpdateDeviceSecret("d1", "new");
    EXPECT_EQ(store.FindDevice("d1")->secretDigest, "new");
    ASSERT_EQ(store.CreatePlayer({"p1", "old", "P"}, 1), CreateOutcome::kCreated);
    // The refused second player must leave the first as it was; the updates below then change that
    // row.
    EXPECT_EQ(store.CreatePlayer({"p1", "other", "Q"}, 1), CreateOutcome::kIdTaken);
    store.UpdatePlayerSecret("p1", "new");
    store.UpdatePlayerName("p1", "Pat");
    EXPECT_EQ(store.FindPlayer("p1")->secretDigest, "new");
    EXPECT_EQ(store.FindPlayer("p1")->displayName, "Pat");

    // Three at once, then one per 100 ms: the store's arithmetic matches TakeRateStep's.
    const RateStep limit = StepOf({100, 3});
    // The state of the plain arithmetic, carried from call to call beside the store's own state
    // for "k". Both see the same times, so any drift shows at the first call that differs. The
    // repeated 1000s use up the burst, and the later times fall before and after places free up.
    std::int64_t tat = 0;
    for (const std::int64_t now : {1000, 1000, 1000, 1000, 1050, 1100, 1100, 1400, 1400}) {
        const std::int64_t expected = TakeRateStep(tat, now, limit);
        EXPECT_EQ(store.TakeRate("k", now, limit), expected) << now;
    }
    // Each key has a limit of its own, so a new one starts with its whole burst at a time when "k"
    // had used its up.
    EXPECT_EQ(store.TakeRate("other", 1000, limit), 0);
    store.PruneExpired(6000, 30);
    // The answer is checked against the state carried on from the loop, so pruning may not change
    // what "k" is told.
    EXPECT_EQ(store.TakeRate("k", 1400, limit), TakeRateStep(tat, 1400, limit));

    // A budget of 1000 units a second, charged after the fact and peeked at before.
    const Budget budget{1000, 1000};
    // Peeks ask how long to wait and charges book what was used. Two charges of 600 make 1200 at
    // 1000, 200 over the budget, so the wait is 200 ms, then 100 at 1100 and 0 at 1200. The 5000
    // charged there puts it 5000 over, which leaves 4900 at 1300.
    const std::pair<std::int64_t, RateStep> calls[] = {
        {1000, PeekStep(budget)},        {1000, ChargeStep(budget, 600)},  {1000, PeekStep(budget)},
        {1000, ChargeStep(budget, 600)}, {1000, PeekStep(budget)},         {1100, PeekStep(budget)},
        {1200, PeekStep(budget)},        {1200, ChargeStep(budget, 5000)}, {1300, PeekStep(budget)},
        {7000, PeekStep(budget)},
    };
    std::int64_t budgetTat = 0;
    std::vector<std::int64_t> waits;
    for (const auto& [now, step] : calls) {
        const std::int64_t expected = TakeRateStep(budgetTat, now, step);
        // A charge is taken in full and answers 0 even when it overruns the budget, as the second
        // 600 does; only the peeks after it report a wait.
        waits.push_back(store.TakeRate("bytes", now, step));
        EXPECT_EQ(waits.back(), expected) << now;
    }
    // Spent past the period, the budget waits until what is over it has run out.
    EXPECT_EQ(waits, (std::vector<std::int64_t>{0, 0, 0, 0, 200, 100, 0, 0, 4900, 0}));
}

// Reports racing for one player from many threads (connections, for PostgreSQL) never lower
// the best: it ends as the largest score any of them sent.
TEST_P(StoreTest, ConcurrentScoreReportsKeepTheLargest) {
    ASSERT_EQ(store.CreatePlayer({"p1", "digest", "P"}, 1), CreateOutcome::kCreated);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // i * 8 + t takes each number from 0 to 199 once across the threads. The largest score
            // is 142 * 7 = 994, sent by thread 6 at i = 17; 143 * 7 = 1001 wraps to 1. The top
            // thus falls in the middle of the run, and a store that kept the last report would end
            // lower.
            for (int i = 0; i < 25; ++i) {
                (void)store.SubmitScore("board", "p1", (i * 8 + t) * 7 % 1000, i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::int64_t largest = 0;
    // Works the largest score out again with the same formula, so the expectation follows if the
    // thread or report counts are changed in both places.
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 25; ++i) {
            largest = std::max<std::int64_t>(largest, (i * 8 + t) * 7 % 1000);
        }
    }
    EXPECT_EQ(store.TopScores("board", 1).at(0).score, largest);
}

TEST(PgStore, RefusesNewerSchemas) {
    // The connection text names a new schema as its search path, so the stores and the plain
    // connection below all reach the same tables, apart from those of other tests.
    const std::string conninfo = testing::TempPostgres::Shared().FreshSchema();
    { PgStore store(conninfo); }
    {
        PgStore store(conninfo);  // reopening an up-to-date schema changes nothing
    }
    PGconn* connection = PQconnectdb(conninfo.c_str());
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK);
    // The result is freed without being looked at: if the update failed, the version would be
    // unchanged and the missing throw below would show it.
    PQclear(PQexec(connection, "UPDATE grubtide_schema SET version = 99"));
    PQfinish(connection);
    EXPECT_THROW(PgStore{conninfo}, StoreError);
}

}  // namespace
}  // namespace grubtide::server
