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
        config.runs.watchPages = true;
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
    // A verified score of a new player on `board`, as the verifier pool leaves it.
    void Verified(const std::string& board, const std::string& player, std::int64_t score,
                  const std::string& name = {}) {
        VerifiedIn(server_, board, player, score, name);
    }
    void VerifiedIn(testing::TestServer& server, const std::string& board,
                    const std::string& player, std::int64_t score, const std::string& name = {}) {
        UploadIn(server, board, player, score, name);
        Finish(server, "run-" + player, true, score);
    }

    // A run of a new player waiting to be checked; its record holds the claimed score.
    void Upload(const std::string& board, const std::string& player, std::int64_t score) {
        UploadIn(server_, board, player, score);
    }
    void UploadIn(testing::TestServer& server, const std::string& board, const std::string& player,
                  std::int64_t score, const std::string& name = {}) {
        Store& store = server.Store();
        ASSERT_EQ(store.CreatePlayer({player, "digest", name.empty() ? "name " + player : name}, 1),
                  CreateOutcome::kCreated);
        RunRow run;
        run.runId = "run-" + player;
        run.playerId = player;
        run.board = board;
        run.clientKey = "key";
        run.claimedScore = score;
        run.frames = 100;
        run.record = Json{{"format", 1}, {"score", score}}.dump();
        run.uploadedMs = ++uploads_;
        bool created = false;
        (void)store.AddRun(run, &created);
        ASSERT_TRUE(created);
    }

    // The verifier's verdict on the waiting run `runId` (the runs before it are claimed too).
    void Finish(testing::TestServer& server, const std::string& runId, bool accepted,
                std::int64_t score) {
        RunClaim claim;
        claim.nowMs = uploads_;
        claim.leaseMs = 1000;
        std::optional<RunRow> claimed;
        while ((claimed = server.Store().ClaimRun(claim)) && claimed->runId != runId) {
        }
        ASSERT_TRUE(claimed) << runId;
        RunEnding ending;
        ending.accepted = accepted;
        ending.score = score;
        if (!accepted) {
            ending.reason = "the replayed game scored less";
            ending.cause = "replay";
        }
        ASSERT_TRUE(server.Store().FinishRun(runId, ending, uploads_));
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

// The watch page's one request: a verified run's record with the name and score its board
// shows. A run not verified stays private, answered as one that does not exist.
TEST_F(RunApiTest, AVerifiedRunsRecordIsPublicAndNoOtherRunsIs) {
    Verified("pizza", "ann", 1230, "Ann <b>&</b>");
    const Response open = Get("/v1/runs/run-ann/record");
    ASSERT_EQ(open.status, 200) << open.body;
    const Json j = Json::parse(open.body);
    EXPECT_EQ(j["runId"], "run-ann");
    EXPECT_EQ(j["board"], "pizza");
    EXPECT_EQ(j["title"], "Pizza");
    EXPECT_EQ(j["score"], 1230);
    EXPECT_EQ(j["record"], (Json{{"format", 1}, {"score", 1230}}));
    const Json board = Json::parse(Get("/v1/boards/pizza").body);
    EXPECT_EQ(j["displayName"], board["entries"][0]["displayName"]);
    EXPECT_EQ(j["displayName"], "Ann <b>&</b>");  // plain text: the page escapes it
    EXPECT_FALSE(j.contains("playerId"));
    const auto header = [](const Response& r, const std::string& name) {
        for (const Header& h : r.headers) {
            if (h.name == name) {
                return h.value;
            }
        }
        return std::string();
    };
    EXPECT_EQ(header(open, "Cache-Control"), "public, max-age=60");

    Upload("pizza", "bob", 900);  // waiting to be checked
    Upload("pizza", "cat", 800);
    Finish(server_, "run-cat", false, 700);
    const Response unknown = Get("/v1/runs/run-nobody/record");
    EXPECT_EQ(unknown.status, 404);
    for (const char* target : {"/v1/runs/run-bob/record", "/v1/runs/run-cat/record"}) {
        const Response r = Get(target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body, unknown.body) << target;
    }
    EXPECT_EQ(Get("/v1/runs/run-ann/record/more").status, 404);
    EXPECT_EQ(Call("POST", "/v1/runs/run-ann/record", "{}").status, 405);
}

TEST_F(RunApiTest, ThePublicPagesLinkEachRowToItsReplayWhenTheSiteHasTheViewer) {
    Verified("endless", "ann", 500);
    EXPECT_NE(Get("/leaderboard").body.find("<a href=\"watch/run-ann\">Watch</a>"),
              std::string::npos);
    EXPECT_NE(Get("/leaderboard/endless").body.find("<a href=\"../watch/run-ann\">Watch</a>"),
              std::string::npos);

    testing::ManualClock clock;
    BackendConfig config = Config(clock);
    config.runs.watchPages = false;
    testing::TestServer bare(false, config);
    VerifiedIn(bare, "endless", "ann", 500);
    Request request;
    request.method = "GET";
    request.target = "/leaderboard/endless";
    const Response page = bare.Backend().Handle(request);
    EXPECT_NE(page.body.find(">500<"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("watch/"), std::string::npos);
}

}  // namespace
}  // namespace grubtide::server
