// Verified runs and their boards as the backend answers them, without a verifier: scores are put
// on the boards through the store, as the verifier pool does. The public pages show every board
// whole, a page at a time.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "TestServer.h"
#include "server/PlayerNames.h"

namespace grubtide::server {
namespace {

using Json = nlohmann::json;

class RunApiTest : public ::testing::Test {
protected:
    static BackendConfig Config(testing::ManualClock& clock) {
        BackendConfig config = testing::TestConfig(clock);
        config.runs.acceptedVersion = "test build";
        config.runs.pageRows = 3;
        return config;
    }

    Response Call(const std::string& method, const std::string& target,
                  const std::string& body = {}, const std::string& token = {}) {
        Request request;
        request.method = method;
        request.target = target;
        request.body = body;
        if (!token.empty()) {
            request.headers.push_back({"Authorization", "Bearer " + token});
        }
        return server_.Backend().Handle(request);
    }
    Response Get(const std::string& target) { return Call("GET", target); }

    // A verified score of a new player on `board`, as the verifier pool leaves it.
    void Verified(const std::string& board, const std::string& player, std::int64_t score,
                  const std::string& name = {}) {
        Store& store = server_.Store();
        ASSERT_EQ(store.CreatePlayer({player, "digest", name.empty() ? "name " + player : name}, 1),
                  CreateOutcome::kCreated);
        RunRow run;
        run.runId = "run-" + player;
        run.playerId = player;
        run.board = board;
        run.clientKey = "key";
        run.claimedScore = score;
        run.frames = 100;
        run.record = "{}";
        run.uploadedMs = ++uploads_;
        bool created = false;
        (void)store.AddRun(run, &created);
        RunClaim claim;
        claim.nowMs = uploads_;
        claim.leaseMs = 1000;
        const std::optional<RunRow> claimed = store.ClaimRun(claim);
        ASSERT_TRUE(claimed && claimed->runId == run.runId);
        RunEnding verified;
        verified.accepted = true;
        verified.score = score;
        ASSERT_TRUE(store.FinishRun(run.runId, verified, uploads_));
    }

    testing::ManualClock clock_;
    testing::TestServer server_{false, Config(clock_)};
    std::int64_t uploads_ = 0;
};

TEST_F(RunApiTest, ThePublicBoardIsReadWholeAPageAtATime) {
    for (int i = 1; i <= 7; ++i) {
        std::string player = "p";  // appended: GCC 12 warns falsely on "literal" + std::string
        player += std::to_string(i);
        Verified("endless", player, 100 * i);
    }
    // Pages of three: 7 players make three pages, the last of one row.
    const Json second = Json::parse(Get("/leaderboard/endless.json?page=2").body);
    EXPECT_EQ(second["players"], 7);
    EXPECT_EQ(second["page"], 2);
    EXPECT_EQ(second["pages"], 3);
    ASSERT_EQ(second["entries"].size(), 3u);
    EXPECT_EQ(second["entries"][0]["rank"], 4);
    EXPECT_EQ(second["entries"][0]["score"], 400);
    EXPECT_EQ(second["entries"][0]["runId"], "run-p4");
    const Json last = Json::parse(Get("/leaderboard/endless.json?page=3").body);
    ASSERT_EQ(last["entries"].size(), 1u);
    EXPECT_EQ(last["entries"][0]["rank"], 7);
    EXPECT_EQ(last["entries"][0]["displayName"], "name p1");

    // The HTML page of the same rows, with the way to the pages around it.
    const Response page = Get("/leaderboard/endless?page=2");
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("<td class=\"rank\">4</td>"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<td class=\"rank\">3</td>"), std::string::npos);
    EXPECT_NE(page.body.find("href=\"?page=1\""), std::string::npos);
    EXPECT_NE(page.body.find("href=\"?page=3\""), std::string::npos);
    EXPECT_NE(page.body.find("7 players, page 2 of 3"), std::string::npos);

    // The overview shows each board's best and leads to the rest.
    const Json overview = Json::parse(Get("/leaderboard.json").body);
    ASSERT_EQ(overview["boards"].size(), 4u);
    EXPECT_EQ(overview["boards"][0]["board"], "endless");
    EXPECT_EQ(overview["boards"][0]["players"], 7);
    EXPECT_EQ(overview["boards"][0]["entries"][0]["score"], 700);
    EXPECT_EQ(overview["boards"][1]["players"], 0);
    EXPECT_NE(Get("/leaderboard").body.find("href=\"leaderboard/endless\">All 7 players</a>"),
              std::string::npos);

    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/leaderboard/endless", 200},
        {"/leaderboard/pizza.json", 200},
        {"/leaderboard/daily", 200},
        {"/leaderboard/daily-2026-02-28.json", 200},
        {"/leaderboard/endless?page=4", 404},
        {"/leaderboard/pizza?page=2", 404},
        {"/leaderboard/endless?page=0", 400},
        {"/leaderboard/endless?page=two", 400},
        {"/leaderboard/daily-2026-02-30", 404},
        {"/leaderboard/chess", 404},
        {"/leaderboard/endless/2", 404},
    };
    for (const Case& c : cases) {
        const Response r = Get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target << ": " << r.body;
    }
}

// Names are held to the rules where players give them, and where a board shows them: a name
// stored before the rules came is shown as the player's generated name.
TEST_F(RunApiTest, NamesAreCleanWhereTheyAreGivenAndWhereTheyAreShown) {
    const std::string secret(40, 's');
    const Response spoof =
        Call("POST", "/v1/games/players/session",
             Json{{"playerId", "p-spoof"}, {"secret", secret}, {"displayName", "\u202e00001 boB"}}
                 .dump());
    EXPECT_EQ(spoof.status, 400);
    EXPECT_NE(spoof.body.find("writing direction"), std::string::npos) << spoof.body;
    const Response taken = Call("POST", "/v1/accounts",
                                Json{{"email", "pat@example.com"},
                                     {"password", "correct horse"},
                                     {"displayName", "Player 5182"}}
                                    .dump());
    EXPECT_EQ(taken.status, 400);
    EXPECT_NE(taken.body.find("Player 1234"), std::string::npos) << taken.body;
    const Response trimmed = Call(
        "POST", "/v1/accounts",
        Json{
            {"email", "ann@example.com"}, {"password", "correct horse"}, {"displayName", "  Ann  "}}
            .dump());
    ASSERT_EQ(trimmed.status, 201) << trimmed.body;
    EXPECT_EQ(Json::parse(trimmed.body)["user"]["displayName"], "Ann");

    Verified("endless", "old", 500, "\u202e00001 boB");
    const Json board = Json::parse(Get("/v1/boards/endless").body);
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["displayName"], GeneratedPlayerName("old"));
}

}  // namespace
}  // namespace grubtide::server
