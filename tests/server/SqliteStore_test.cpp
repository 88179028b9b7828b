/*
 * Exercises the store against real SQLite files, from reopening and refusing a file to unique ids,
 * single-use codes, score ranking and record edits. Every test makes its own TempFolder before its
 * store, so tests share no data and the store is closed before the folder object goes. Record
 * edits go through a callback that changes the optional text in place and returns what to do with
 * it; the tests create the account first and then edit under its uid.
 */
#include "server/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "TestServer.h"

namespace grubtide::server {
namespace {

using testing::TempFolder;

// Only the uid and the email differ between accounts, so a refused creation can only come from one
// of those two.
AccountRow Account(const std::string& uid, const std::string& email) {
    AccountRow account;
    account.uid = uid;
    account.emailKey = email;
    account.email = email;
    account.displayName = "Ann";
    account.passwordHash = "hash";
    return account;
}

// Goes through SQLite directly, to put a file into a state the test chooses. A failed ASSERT here
// leaves only this helper, and the calling test runs on.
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
        // This store is destroyed at the end of the block, so what the second one returns must
        // have come from the file.
        SqliteStore store(file);
        ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1),
                  CreateOutcome::kCreated);
        store.EditRecord(
            "u1",
            [](std::optional<std::string>& document) {
                document = R"({"hearts":5})";
                return RecordChange::kWrite;
            },
            1);
    }
    SqliteStore reopened(file);
    ASSERT_TRUE(reopened.FindAccountByEmail("ann@example.com"));
    EXPECT_EQ(reopened.FindAccountByEmail("ann@example.com")->uid, "u1");
    EXPECT_EQ(reopened.ReadRecord("u1"), R"({"hearts":5})");
}

TEST(SqliteStore, RefusesNewerSchemasAndForeignFiles) {
    TempFolder folder;
    const auto ours = folder.Path() / "ours.db";
    { SqliteStore store(ours); }
    // Everything else in the file is the store's own work, so the version number alone has to
    // cause the refusal.
    SetPragma(ours, "PRAGMA user_version=99");
    EXPECT_THROW(SqliteStore{ours}, StoreError);

    const auto foreign = folder.Path() / "foreign.db";
    // sqlite3_open creates the missing file, and sqlite3_exec runs both statements in turn.
    SetPragma(foreign, "PRAGMA application_id=1234; CREATE TABLE t(x)");
    EXPECT_THROW(SqliteStore{foreign}, StoreError);
}

TEST(SqliteStore, IdsAreSharedBetweenAccountsAndDevicesAndEmailsAreUnique) {
    TempFolder folder;
    SqliteStore store(folder.Path() / "store.db");
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    // Each refusal has a single cause: here a new id with a taken email, next a taken id with a
    // new email.
    EXPECT_EQ(store.CreateAccount(Account("u2", "ann@example.com"), 1), CreateOutcome::kEmailTaken);
    EXPECT_EQ(store.CreateAccount(Account("u1", "bob@example.com"), 1), CreateOutcome::kIdTaken);
    EXPECT_EQ(store.CreateDevice({"u1", "digest"}, 1), CreateOutcome::kIdTaken);
    // Now the other way round: the device takes the id first and the account is refused.
    EXPECT_EQ(store.CreateDevice({"device-1", "digest"}, 1), CreateOutcome::kCreated);
    EXPECT_EQ(store.CreateAccount(Account("device-1", "cy@example.com"), 1),
              CreateOutcome::kIdTaken);
}

TEST(SqliteStore, AccessCodeIsSpentByItsFirstUse) {
    TempFolder folder;
    SqliteStore store(folder.Path() / "store.db");
    store.CreateAccessCode("code-digest", "player-1", 5000);
    const auto first = store.ConsumeAccessCode("code-digest");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->playerId, "player-1");
    // ConsumeAccessCode is passed no time and hands back the stored expiry unchanged.
    EXPECT_EQ(first->expiresAtMs, 5000);
    EXPECT_FALSE(store.ConsumeAccessCode("code-digest"));
}

TEST(SqliteStore, ScoresKeepEachBestAndRankTiesByWhoGotThereFirst) {
    TempFolder folder;
    SqliteStore store(folder.Path() / "store.db");
    for (const char* id : {"p1", "p2", "p3"}) {
        ASSERT_EQ(store.CreatePlayer({id, "digest", std::string("name-") + id}, 1),
                  CreateOutcome::kCreated);
    }
    const std::string board = "board";
    // p2 goes before p1 with the same score and time, so ordering ties by id would put them the
    // wrong way round.
    EXPECT_TRUE(store.SubmitScore(board, "p2", 100, 10).improved);
    EXPECT_TRUE(store.SubmitScore(board, "p1", 100, 10).improved);  // same time, later
    EXPECT_TRUE(store.SubmitScore(board, "p3", 150, 20).improved);
    const ScoreSubmission lower = store.SubmitScore(board, "p1", 90, 30);
    EXPECT_FALSE(lower.improved);
    EXPECT_EQ(lower.best, 100);
    // If an equal score replaced the stored time, p2 would move from 10 to 40 and fall behind p1.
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

TEST(SqliteStore, AnEditThatThrowsChangesNothing) {
    TempFolder folder;
    SqliteStore store(folder.Path() / "store.db");
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    // The returned callback keeps only the pointer, so the text must outlive it, as string
    // literals do.
    const auto write = [](const char* text) {
        return [text](std::optional<std::string>& document) {
            document = text;
            return RecordChange::kWrite;
        };
    };
    store.EditRecord("u1", write(R"({"score":1})"), 1);
    // A type local to this test, so the exception caught below can only be the callback's own,
    // passed through by EditRecord.
    struct Abort {};
    EXPECT_THROW(store.EditRecord(
                     "u1",
                     [](std::optional<std::string>& document) -> RecordChange {
                         // The text is changed before the throw, so a store that still wrote it
                         // back would show a score of 2.
                         document = R"({"score":2})";
                         throw Abort{};
                     },
                     2),
                 Abort);
    EXPECT_EQ(store.ReadRecord("u1"), R"({"score":1})");
}

TEST(SqliteStore, ConcurrentEditsOfOneRecordAllLand) {
    TempFolder folder;
    SqliteStore store(folder.Path() / "store.db");
    ASSERT_EQ(store.CreateAccount(Account("u1", "ann@example.com"), 1), CreateOutcome::kCreated);
    constexpr int kThreads = 8;
    constexpr int kEdits = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEdits; ++i) {
                store.EditRecord(
                    "u1",
                    [](std::optional<std::string>& document) {
                        // The first edit finds no record and counts from 0. Reading and writing
                        // must be one step: if two threads both read 7, both write 8 and one edit
                        // is lost.
                        const int count = document ? std::stoi(*document) : 0;
                        document = std::to_string(count + 1);
                        return RecordChange::kWrite;
                    },
                    1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 8 threads with 25 edits each make 200; a lower number means lost edits.
    EXPECT_EQ(store.ReadRecord("u1"), std::to_string(kThreads * kEdits));
}

}  // namespace
}  // namespace grubtide::server
