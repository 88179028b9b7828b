// SavePlayerData on the player record, with the exact device-log lines of each outcome. The
// game's account service is signed in as the record's owner; "other" is a second account.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AccountsFixture.h"
#include "game/accounts/SavePlayerData.h"

namespace accountstest {
namespace {

using grubtide::SavePlayerData;

// Drives SavePlayerData against player records and checks both the exact log lines and the JSON
// left in the store. The set-up signs in one account, makes a second one and creates the
// component; a table then covers single operations, and separate tests cover held requests,
// refused writes, a destroyed component and a network that is down. Answers arrive later than the
// calls, so a test acts, waits for an expected line or callback, and only then compares. The log
// is cleared just before the calls whose lines are compared.
class SavePlayerDataTest : public AccountsTest {
protected:
    void SetUp() override {
        // The base set-up runs first because `eng` and the sign-up helpers used below are
        // inherited from it.
        AccountsTest::SetUp();
        uid = GameSignUp("ann@example.com");
        other = OwnAccount("bo@example.com");
        data = eng->CreateObject("Player Data").AddComponent<SavePlayerData>();
        Frames(1);
    }
    std::string uid;
    // The service handle and the user id of the second account. The refusal test hands the service
    // to a database of its own, to read as that account.
    std::pair<std::shared_ptr<grubtide::services::AccountService>, std::string> other;
    // Not owned here: it belongs to an object created in the engine, so it must not be used once
    // that object is destroyed.
    SavePlayerData* data = nullptr;
};

// One row: the record to seed, the call to make, and the log and record expected. `after` is
// compared as JSON text, so the spelling of numbers and the order of keys count.
struct RecordCase {
    const char* name;
    const char* seed;  // JSON of the record before, or nullptr for none
    // The id comes in as an argument because the static table holds no fixture state; the sign-up
    // gives it per test.
    std::function<void(SavePlayerData&, const std::string& uid)> act;
    // The last entry is also what the runner waits for, so it has to be the line that arrives last
    // and must carry its "level: " prefix.
    std::vector<std::string> lines;  // exact, in order
    const char* after;               // JSON of the record after ("" for none)
};

// UpdateHighScore takes the new score and then the best known to the caller, and the rows cover
// two checks. 120 against 100 is written, while 100 or 90 against 100 stops without a line. With
// 150 stored, 120 passes the first check but still leaves the record alone.
const std::vector<RecordCase>& RecordCases() {
    static const std::vector<RecordCase> cases = {
        {"raises the high score",
         R"({"hearts":5,"score":0})",
         [](SavePlayerData& d, const std::string& id) { d.UpdateHighScore(id, 120, 100); },
         {"info: High score updated successfully!"},
         R"({"hearts":5,"score":0,"highscore":120})"},
        {"an equal score writes nothing",
         R"({"hearts":5})",
         [](SavePlayerData& d, const std::string& id) { d.UpdateHighScore(id, 100, 100); },
         {},
         R"({"hearts":5})"},
        {"a lower score writes nothing",
         R"({"hearts":5})",
         [](SavePlayerData& d, const std::string& id) { d.UpdateHighScore(id, 90, 100); },
         {},
         R"({"hearts":5})"},
        // Mended: compared with the stored value, never lowered.
        {"a stored higher score stays",
         R"({"highscore":150})",
         [](SavePlayerData& d, const std::string& id) { d.UpdateHighScore(id, 120, 100); },
         {"info: High score kept: 150 is already stored"},
         R"({"highscore":150})"},
        {"a new user gets the defaults",
         nullptr,
         [](SavePlayerData& d, const std::string& id) { d.InitializeUser(id); },
         {"info: User does not exist. Assigning default lives.", "info: Data saved successfully."},
         R"({"hearts":5,"score":0})"},
        {"an existing user without hearts has 5 and is not written",
         R"({"score":3})",
         [](SavePlayerData& d, const std::string& id) { d.InitializeUser(id); },
         {"info: User exists. Current lives: 5"},
         R"({"score":3})"},
        {"fractional hearts round half to even",
         R"({"hearts":2.5})",
         [](SavePlayerData& d, const std::string& id) { d.InitializeUser(id); },
         {"info: User exists. Current lives: 2"},
         R"({"hearts":2.5})"},
        // Mended: hearts and score are set as children; the rest of the record stays.
        {"saving keeps username and highscore",
         R"({"username":"Ann","hearts":5,"score":0,"highscore":99})",
         [](SavePlayerData& d, const std::string& id) { d.SaveDataBackend(id, 3, 40); },
         {"info: Data saved successfully."},
         R"({"username":"Ann","hearts":3,"score":40,"highscore":99})"},
        {"reading logs score and hearts",
         R"({"hearts":5,"score":30})",
         [](SavePlayerData& d, const std::string& id) { d.ReadDataBackend(id); },
         {"info: Data retrieved: Score = 30, Hearts = 5"},
         R"({"hearts":5,"score":30})"},
        {"reading a record without score logs nothing",
         R"({"hearts":5})",
         [](SavePlayerData& d, const std::string& id) { d.ReadDataBackend(id); },
         {},
         R"({"hearts":5})"},
        {"reading a missing record warns",
         nullptr,
         [](SavePlayerData& d, const std::string& id) { d.ReadDataBackend(id); },
         {"warning: No data found for the user."},
         ""},
        {"empty ids are refused before any access",
         R"({"hearts":5})",
         [](SavePlayerData& d, const std::string&) {
             // A refused fetch returns -1 at once; an accepted one returns 0 and delivers its
             // value through the callback.
             EXPECT_EQ(d.GetHearts(""), -1);
             EXPECT_EQ(d.GetScore(""), -1);
             d.InitializeUser("");
             d.SaveDataBackend("", 1, 1);
             d.ReadDataBackend("");
         },
         {"error: UserID is null or empty. Cannot fetch hearts.",
          "error: UserID is null or empty. Cannot fetch score.",
          "error: UserID is null or empty. Cannot initialize user.",
          "error: UserID is null or empty. Cannot save data.",
          "error: UserID is null or empty. Cannot read data."},
         R"({"hearts":5})"},
    };
    return cases;
}

TEST_P(SavePlayerDataTest, RecordOperationsLogTheirOutcome) {
    // The rows share one component and one user, so each starts by overwriting the record. A row
    // with no seed writes an empty Value, which clears what the row before it left.
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.name);
        Seed("users/" + uid,
             c.seed != nullptr ? Value::FromJson(nlohmann::ordered_json::parse(c.seed)) : Value());
        log.Clear();
        c.act(*data, uid);
        // A row that expects silence has no line to wait for, so it settles before comparing; a
        // stray line would then fail the row.
        if (c.lines.empty()) {
            Settle();
        } else {
            // Cuts the level at the first ": " only, so "info: Data retrieved: Score = 30, Hearts
            // = 5" waits for "Data retrieved: Score = 30, Hearts = 5".
            WaitForLine(c.lines.back().substr(c.lines.back().find(": ") + 2));
            Settle();
        }
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Stored("users/" + uid), c.after);
    }
}

TEST_P(SavePlayerDataTest, SaveDataWritesNameHeartAndScoreAndLogsAtOnce) {
    Seed("users/" + uid, Value::MapOf({{"username", "Ann"}, {"hearts", 5}, {"score", 0}}));
    // SaveData takes no arguments: the id and the three values come from these fields.
    data->userID = uid;
    data->nameTest = "Bo";
    data->heartTest = 2;
    data->scoreTest = 7;
    transport_->Hold();  // nothing can complete before both lines are written
    log.Clear();
    data->SaveData();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"info: Saving Begin...", "info: ...Saving Ended"}));
    transport_->Release();
    Settle();
    // SaveData writes the keys "name", "heart" and "score". The seeded "hearts" therefore stays 5
    // beside the new "heart" of 2, and only score, 0 before, is replaced.
    EXPECT_EQ(Stored("users/" + uid),
              R"({"username":"Ann","hearts":5,"score":7,"name":"Bo","heart":2})");
}

// A session writes only its own record: the refusal is logged with the operation's own line.
TEST_P(SavePlayerDataTest, WritesOutsideTheOwnRecordAreRefused) {
    const std::string otherId = other.second;
    log.Clear();
    data->SaveDataBackend(otherId, 3, 40);
    // 500 against 0 passes the component's own comparison, so the write really reaches the
    // database; a score that was not higher would end silently.
    data->UpdateHighScore(otherId, 500, 0);
    WaitForLine("Failed to update high score: Permission denied");
    Settle();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"error: Failed to save data: Permission denied",
                                                 "error: Failed to update high score: "
                                                 "Permission denied"}));
    // Read through the other account's own session, with the status checked first, so a missing
    // record means nothing was written and not that the read was refused.
    auto otherDb = grubtide::services::CloudDatabase::Create(inner_, {other.first});
    const auto read = Await<Result<grubtide::services::DataSnapshot>>(
        [&](auto done) { otherDb->RootReference().Child("users/" + otherId).GetValueOnce(done); });
    EXPECT_TRUE(read.status.IsOk());
    EXPECT_FALSE(read.value.Exists());
    otherDb->Shutdown();
}

TEST_P(SavePlayerDataTest, FetchReturnsAtOnceAndDeliversTheValueLater) {
    Seed("users/" + uid, Value::MapOf({{"hearts", 4}, {"score", 30}}));
    std::optional<int> hearts;
    std::optional<int> score;
    log.Clear();
    EXPECT_EQ(data->GetHearts(uid, [&](std::optional<int> v) { hearts = v; }), 0);
    EXPECT_EQ(data->GetScore(uid, [&](std::optional<int> v) { score = v; }), 0);
    // The callbacks write to locals by reference, so both must have run before the test goes on.
    FramesUntil([&] { return hearts.has_value() && score.has_value(); }, "both values");
    EXPECT_EQ(*hearts, 4);
    EXPECT_EQ(*score, 30);
    // A successful hearts fetch logs nothing; only the score has a line.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"info: Fetched score: 30"}));

    // A missing value: the warning, and the callback hears "none".
    bool called = false;
    // Starts at 1 so that finding it empty proves the callback passed "none"; `called` tells that
    // it ran at all.
    std::optional<int> missing = 1;
    (void)data->GetHearts(other.second, [&](std::optional<int> v) {
        called = true;
        missing = v;
    });
    FramesUntil([&] { return called; }, "the hearts callback");
    EXPECT_FALSE(missing.has_value());
    EXPECT_TRUE(log.Contains("Failed to fetch hearts or hearts do not exist."));
}

TEST_P(SavePlayerDataTest, ReadUserDataListsTheDeviceRecord) {
    log.Clear();
    data->ReadUserData();
    WaitForLine("No data found for this user.");
    // ReadUserData looks under the device id, not the signed-in user's id, so the record is seeded
    // there.
    Seed("users/" + eng->DeviceId(), Value::MapOf({{"hearts", 5}, {"score", 0}}));
    log.Clear();
    data->ReadUserData();
    WaitForLine("score: 0");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"info: hearts: 5", "info: score: 0"}));
}

// The fetch callback belongs to the component: once it is gone, the value is not delivered.
TEST_P(SavePlayerDataTest, FetchCallbackOfADestroyedComponentIsDropped) {
    Seed("users/" + uid, Value::MapOf({{"score", 30}}));
    bool called = false;
    // Holding the transport keeps the answer back until the component has been destroyed.
    transport_->Hold();
    (void)data->GetScore(uid, [&](std::optional<int>) { called = true; });
    eng->Destroy(data->GetGameObject());
    Frames(1);
    transport_->Release();
    // This line proves the answer arrived. Without it, `called` could be false merely because
    // nothing had come back yet.
    WaitForLine("Fetched score: 30");  // logging still happens
    Frames(3);
    EXPECT_FALSE(called);
}

// Mended: failures the record operations used to pass over in silence (the three writes of
// SaveData, a read that InitializeUser gives up on, a fetch that could not read) now log a
// warning with the reason, beside the operation's own line.
TEST_P(SavePlayerDataTest, FailuresThatUsedToBeSilentLogWhy) {
    data->userID = uid;
    // From here requests fail with the reason below, which both backends must word alike.
    transport_->SetDown(true);
    const std::string why = "Network error: Couldn't connect to server";
    const struct {
        const char* name;
        std::function<void(SavePlayerData&)> act;
        std::vector<std::string> lines;
    } cases[] = {
        {"SaveData",
         [](SavePlayerData& d) { d.SaveData(); },
         {"info: Saving Begin...", "info: ...Saving Ended",
          "warning: Saving \"name\" failed: " + why, "warning: Saving \"heart\" failed: " + why,
          "warning: Saving \"score\" failed: " + why}},
        {"InitializeUser",
         [this](SavePlayerData& d) { d.InitializeUser(uid); },
         {"warning: Reading the record failed, so nothing is written: " + why}},
        {"GetHearts",
         [this](SavePlayerData& d) { (void)d.GetHearts(uid); },
         {"warning: Failed to fetch hearts or hearts do not exist.",
          "warning: Reading the record failed: " + why}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.act(*data);
        // Waits for the last expected warning; the frames after it let any remaining lines come in
        // before the comparison.
        WaitForLine(c.lines.back().substr(c.lines.back().find(": ") + 2));
        Frames(2);
        // The warnings come from the service's thread, so they may fall before or after the
        // operation's own lines; each thread's lines keep their order.
        const auto split = [](const std::vector<std::string>& lines) {
            std::pair<std::vector<std::string>, std::vector<std::string>> parts;
            for (const auto& line : lines) {
                (line.starts_with("warning: ") ? parts.second : parts.first).push_back(line);
            }
            return parts;
        };
        // Both sides are split the same way, so order counts within each group but not between
        // them. SaveData gives two info lines and three warnings; GetHearts gives two warnings,
        // whose order is still checked.
        EXPECT_EQ(split(Lines()), split(c.lines));
    }
}

// Runs every test above once per backend, so the expected lines and records must hold for both.
INSTANTIATE_TEST_SUITE_P(Backends, SavePlayerDataTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
