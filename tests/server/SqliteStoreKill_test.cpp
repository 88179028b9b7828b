// A writer killed (SIGKILL) at random moments never costs an acknowledged write: the file opens,
// passes SQLite's integrity check, holds every record the writer was told was stored, and no
// leaderboard best is lower than one the writer was told.
// GRUBTIDE_STORE_KILL_ROUNDS sets the number of kills (a long soak: a few hundred or more).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestServer.h"
#include "server/RecordTree.h"
#include "server/SqliteStore.h"

namespace grubtide::server {
namespace {

// Built with append: GCC 12 reports a false -Wrestrict on "literal" + std::to_string at -O2.
std::string OwnerOf(std::int64_t round) {
    std::string owner = "w";
    owner.append(std::to_string(round));
    return owner;
}

constexpr const char* kBoard = "board";
constexpr const char* kPlayer = "p1";

// What the writer reports after each round of commits returned.
struct Ack {
    std::int64_t round = 0;
    std::int64_t best = 0;
};

std::string RecordText(std::int64_t round) {
    return R"({"round":)" + std::to_string(round) + "}";
}

// Scores go up and down, so a lost commit shows as a lower best.
std::int64_t ScoreOf(std::int64_t round) {
    return round * 10 + (round % 3 == 0 ? -25 : 0);
}

// The child: each round registers a device "w<round>" and writes its record, rewrites "latest" and
// submits a score, then acknowledges. Never returns.
[[noreturn]] void WriteForever(const std::filesystem::path& file, std::int64_t firstRound,
                               int ackFd) {
    try {
        SqliteStore store(file);
        for (std::int64_t round = firstRound;; ++round) {
            const auto setRound = [round](RecordRows& rows) {
                SetNode(rows, {}, Json::parse(RecordText(round)));
                return true;
            };
            const std::string owner = OwnerOf(round);
            if (store.CreateDevice({owner, "digest"}, round) != CreateOutcome::kCreated) {
                _exit(5);
            }
            store.EditRecord(owner, setRound, round);
            store.EditRecord("latest", setRound, round);
            const ScoreSubmission score = store.SubmitScore(kBoard, kPlayer, ScoreOf(round), round);
            const Ack ack{round, score.best};
            if (write(ackFd, &ack, sizeof ack) != sizeof ack) {
                _exit(4);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer failed: %s\n", e.what());
        _exit(3);
    }
}

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        result = "cannot prepare";
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
            SQLITE_OK) {
            result.clear();
            while (sqlite3_step(statement) == SQLITE_ROW) {
                result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

TEST(SqliteStoreKill, AWriterKilledAtRandomMomentsLosesNoAcknowledgedWrite) {
    int rounds = 30;
    if (const char* env = std::getenv("GRUBTIDE_STORE_KILL_ROUNDS")) {
        rounds = std::atoi(env);
    }
    testing::TempFolder folder;
    const auto file = folder.Path() / "kill.db";
    {
        SqliteStore store(file);
        ASSERT_EQ(store.CreateDevice({"latest", "digest"}, 0), CreateOutcome::kCreated);
        ASSERT_EQ(store.CreatePlayer({kPlayer, "digest", "Ann"}, 0), CreateOutcome::kCreated);
    }
    std::mt19937 random(20240612);
    Ack acked;  // the last acknowledgement of any writer so far
    std::vector<std::pair<std::int64_t, std::int64_t>> ackedRounds;  // [first, last] per writer
    std::int64_t bestSeen = 0;  // the highest best any writer was told
    for (int k = 0; k < rounds; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        int fds[2] = {-1, -1};
        ASSERT_EQ(pipe(fds), 0);
        const std::int64_t firstRound = acked.round + 2;
        // No connection of ours is open across the fork: SQLite forbids carrying one over.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteForever(file, firstRound, fds[1]);
        }
        close(fds[1]);
        // Let it commit at least once, then kill it somewhere in a later commit.
        Ack ack;
        if (read(fds[0], &ack, sizeof ack) == sizeof ack) {
            acked = ack;
        }
        usleep(std::uniform_int_distribution<unsigned>(0, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        while (read(fds[0], &ack, sizeof ack) == sizeof ack) {
            acked = ack;
        }
        close(fds[0]);
        ackedRounds.emplace_back(firstRound, acked.round);
        bestSeen = std::max(bestSeen, acked.best);

        ASSERT_EQ(IntegrityCheck(file), "ok");
        SqliteStore store(file);
        // Every acknowledged record of every writer so far (a round in flight at a kill may
        // or may not have landed).
        std::int64_t missing = 0;  // devices and records both count
        for (const auto& [first, last] : ackedRounds) {
            for (std::int64_t round = first; round <= last; ++round) {
                const std::string owner = OwnerOf(round);
                missing += !store.FindDevice(owner).has_value();
                missing += NodesToJson(store.ReadRecord(owner, "")) != RecordText(round);
            }
        }
        EXPECT_EQ(missing, 0) << "acknowledged records lost or changed";
        const std::string latest = NodesToJson(store.ReadRecord("latest", ""));
        EXPECT_TRUE(latest == RecordText(acked.round) || latest == RecordText(acked.round + 1))
            << latest << " after acknowledged round " << acked.round;
        const auto top = store.TopScores(kBoard, 1);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_GE(top[0].score, bestSeen);
        bestSeen = std::max(bestSeen, top[0].score);
    }
}

}  // namespace
}  // namespace grubtide::server
