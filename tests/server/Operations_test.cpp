// What an operator relies on: database files only the owner can read, salted secret digests
// (old unsalted ones upgraded on their next use).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestServer.h"
#include "server/RecordTree.h"
#include "server/Secrets.h"

namespace grubtide::server {
namespace {

TEST(Operations, TheDatabaseAndItsWalAndShmFilesAreOwnerOnly) {
    // With this umask a file created with mode 0666 comes out as 0644, so the 0600 expected below
    // cannot come from a strict umask inherited by the test run. The umask belongs to the whole
    // process, which is why the old value is kept and put back.
    const mode_t previous = umask(022);
    testing::TempFolder folder;
    const auto file = folder.Path() / "owner-only.db";
    {
        // The store stays open while the files are checked, because SQLite normally deletes the
        // -wal and -shm files when the last connection closes. Creating a device first gives the
        // database a write, so that there is a log to look at.
        SqliteStore store(file);
        ASSERT_EQ(store.CreateDevice({"d1", "digest"}, 1), CreateOutcome::kCreated);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat info {};
            ASSERT_EQ(stat((file.string() + suffix).c_str(), &info), 0) << suffix;
            // The mask drops the file type bits of st_mode and leaves the nine permission bits.
            EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
        }
    }
    umask(previous);
}

TEST(Operations, SecretDigestsAreSaltedPerRecordAndOldOnesUpgradeOnUse) {
    testing::ManualClock clock;
    const BackendConfig config = testing::TestConfig(clock);
    const SecretHasher hasher(config.secretKey);
    testing::TestServer server(false, config);
    const std::string secret(40, 's');
    // One row per session endpoint, so devices and players go through the same steps. The stored
    // and plant callbacks bypass the endpoint and work on the store, since no response shows a
    // digest.
    struct Kind {
        const char* target;
        const char* idField;
        const char* extra;
        std::function<std::string(const std::string&)> stored;
        std::function<void(const std::string&, const std::string&)> plant;  // an old record
    };
    Store& store = server.Store();
    const Kind kinds[] = {
        {"/v1/devices/session", "deviceId", "",
         [&](const std::string& id) { return store.FindDevice(id)->secretDigest; },
         [&](const std::string& id, const std::string& digest) {
             ASSERT_EQ(store.CreateDevice({id, digest}, 1), CreateOutcome::kCreated);
         }},
        {"/v1/games/players/session", "playerId", R"(,"displayName":"P")",
         [&](const std::string& id) { return store.FindPlayer(id)->secretDigest; },
         [&](const std::string& id, const std::string& digest) {
             ASSERT_EQ(store.CreatePlayer({id, digest, "P"}, 1), CreateOutcome::kCreated);
         }},
    };
    for (const Kind& kind : kinds) {
        const auto session = [&](const std::string& id, const std::string& given) {
            Request request;
            request.method = "POST";
            request.target = kind.target;
            request.body = std::string(R"({")") + kind.idField + R"(":")" + id + R"(","secret":")" +
                           given + "\"" + kind.extra + "}";
            return server.Backend().Handle(request).status;
        };
        // An unknown id is registered by its first session call and answers 201; a known id with
        // the right secret answers 200.
        EXPECT_EQ(session("new-1", secret), 201) << kind.target;
        EXPECT_EQ(session("new-2", secret), 201) << kind.target;
        const std::string first = kind.stored("new-1");
        EXPECT_TRUE(first.starts_with("s1$")) << first;
        EXPECT_NE(first, kind.stored("new-2")) << "one secret, one digest everywhere";
        // The salted form must not carry the unsalted digest inside it, or the salt would hide
        // nothing.
        EXPECT_EQ(first.find(hasher.Digest(secret)), std::string::npos);

        // Digest gives the same text for the same secret, so it can stand for an old record here
        // and be compared again after the failed attempt.
        kind.plant("old", hasher.Digest(secret));
        EXPECT_EQ(session("old", std::string(40, 'x')), 401) << kind.target;
        EXPECT_EQ(kind.stored("old"), hasher.Digest(secret));  // a wrong secret changes nothing
        EXPECT_EQ(session("old", secret), 200) << kind.target;
        EXPECT_TRUE(kind.stored("old").starts_with("s1$")) << kind.stored("old");
        // This call is checked against the upgraded digest, which shows that the rewrite still
        // matches the same secret; the next one shows that it still refuses another.
        EXPECT_EQ(session("old", secret), 200) << kind.target;
        EXPECT_EQ(session("old", std::string(40, 'x')), 401) << kind.target;
    }
}

}  // namespace
}  // namespace grubtide::server
