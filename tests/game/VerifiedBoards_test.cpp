// Verified boards end to end: a real grubtide-server started here with its pool of
// grubtide-verify processes, and the game played headless through the menu against it. A run
// that ends with a new best is uploaded, replayed and put on its board; records that claim
// what their game did not do are refused with the reason; garbage is refused at once and the
// server keeps answering; a replay that would run on is cut off at the limit; the daily boards
// rank their players and keep each day apart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameCommandLine.h"
#include "ServerProcess.h"
#include "base/TempDir.h"
#include "base/cli/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/accounts/LeaderboardScreen.h"
#include "game/loss/EndPanelView.h"
#include "game/replay/RunBook.h"
#include "game/replay/RunRecord.h"

namespace fs = std::filesystem;
using grubtide::RunEvent;
using grubtide::RunRecord;
using grubtide::testing::HttpCall;
using grubtide::testing::HttpReply;
using grubtide::testing::ServerProcess;
using Json = nlohmann::json;

namespace {

std::vector<std::string> ServerArgs(const fs::path& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = ServerProcess::kNoLimits;
    args.insert(args.end(),
                {"--verifier", GRUBTIDE_VERIFY_BINARY, "--verifiers", "2", "--verify-content",
                 GRUBTIDE_SOURCE_CONTENT_DIR, "--verify-scratch", (dir / "scratch").string(),
                 "--error-log", (dir / "errors.log").string()});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The UTC date `ago` days before today, "YYYY-MM-DD".
std::string DaysAgo(int ago) {
    using namespace std::chrono;
    const year_month_day ymd{floor<days>(system_clock::now()) - days{ago}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::string Yesterday() {
    return DaysAgo(1);
}

std::string Today() {
    return DaysAgo(0);
}

// A careless game from the menu's mode button: a drop every 100 frames, spread over the box. A
// game tapped at another frame starts from another clock, as two players' games always do.
std::string Script(const std::string& modeButton, int shift, int modeFrame = 10) {
    std::ostringstream script;
    script << "5 click Play Button\n" << modeFrame << " click " << modeButton << "\n";
    const int xs[] = {300, 540, 780, 420, 660, 360, 720};
    for (int i = 0, frame = 40; i < 160; ++i, frame += 100) {
        script << frame << " down " << xs[(i + shift) % 7] << " 300\n" << frame + 30 << " up\n";
    }
    return script.str();
}

// Plays headless against the server; returns the record of the run's first new best.
std::optional<RunRecord> Play(std::uint16_t port, const std::string& script, const fs::path& pref,
                              const fs::path& dir) {
    std::ofstream(dir / "script.txt") << script;
    const std::vector<std::string> args = {"--headless",
                                           "--frames",
                                           "17000",
                                           "--script",
                                           (dir / "script.txt").string(),
                                           "--pref-dir",
                                           pref.string(),
                                           "--backend",
                                           "http://127.0.0.1:" + std::to_string(port)};
    auto best = std::make_shared<std::optional<RunRecord>>();
    const engine::RunResult result = grubtide::RunGame(args, [best](engine::RunnerSetup& setup) {
        setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
        auto destroying = setup.onEngineDestroying;
        setup.onEngineDestroying = [destroying, best](engine::Engine& e) {
            *best = grubtide::RunBook::Of(e)->LastRecord();
            destroying(e);
        };
    });
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    return *best;
}

// A fresh game-service player of the server; its token.
std::string NewPlayer(std::uint16_t port, const std::string& id, const std::string& name) {
    Json body = {{"playerId", id},
                 {"secret", "player-secret-of-plenty-of-characters-" + id},
                 {"displayName", name}};
    const HttpReply reply = HttpCall(port, "POST", "/v1/games/players/session", "", body.dump());
    EXPECT_EQ(reply.status / 100, 2) << reply.body;
    return Json::parse(reply.body, nullptr, false).value("token", std::string());
}

Json Parse(const HttpReply& reply) {
    return Json::parse(reply.body, nullptr, false);
}

// A session of the game-service player whose game keeps its identity in `pref`, under `name`.
std::string GamePlayer(std::uint16_t port, const fs::path& pref, const std::string& name) {
    const auto read = [&](const char* file) {
        std::ifstream in(pref / file);
        std::string text;
        std::getline(in, text);
        return text;
    };
    const Json signIn = {{"playerId", read("game_player_id")},
                         {"secret", read("game_player_secret")},
                         {"displayName", name}};
    const HttpReply session =
        HttpCall(port, "POST", "/v1/games/players/session", "", signIn.dump());
    EXPECT_EQ(session.status / 100, 2) << session.body;
    return Parse(session).value("token", std::string());
}

// Uploads a record as that player; the run's id.
std::string Upload(std::uint16_t port, const std::string& token, const RunRecord& record,
                   const std::string& key) {
    const Json body = {{"key", key}, {"record", Json::parse(record.ToJson())}};
    const HttpReply reply = HttpCall(port, "POST", "/v1/runs", token, body.dump());
    EXPECT_EQ(reply.status, 202) << reply.body;
    return Parse(reply).value("runId", std::string());
}

// Waits until the run is checked; its final state.
Json WaitForVerdict(std::uint16_t port, const std::string& token, const std::string& runId) {
    Json run;
    for (int i = 0; i < 600; ++i) {
        run = Parse(HttpCall(port, "GET", "/v1/runs/" + runId, token, ""));
        const std::string status = run.value("status", std::string());
        if (status == "verified" || status == "refused") {
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "run " << runId << " was not checked in 30 s: " << run.dump();
    return run;
}

Json WaitForBoard(std::uint16_t port, const std::string& board, std::size_t rows) {
    Json listing;
    for (int i = 0; i < 600; ++i) {
        listing = Parse(HttpCall(port, "GET", "/v1/boards/" + board + "?limit=100", "", ""));
        if (listing.contains("entries") && listing["entries"].size() >= rows) {
            return listing;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << board << " did not get " << rows << " rows: " << listing.dump();
    return listing;
}

class VerifiedBoardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::Log::SetStderr(false);
        temp_ = new base::TempDir("verified-boards");
        server_ = new ServerProcess(GRUBTIDE_SERVER_BINARY, (temp_->Path() / "server.db").string(),
                                    ServerArgs(temp_->Path()));
        // One game through the menu, its record's new best uploaded through the outbox.
        played_ = new std::optional<RunRecord>(Play(server_->Port(), Script("Endless Button", 0),
                                                    temp_->Path() / "pref-ann", temp_->Path()));
    }
    static void TearDownTestSuite() {
        delete played_;
        delete server_;
        delete temp_;
    }
    static inline base::TempDir* temp_ = nullptr;
    static inline ServerProcess* server_ = nullptr;
    static inline std::optional<RunRecord>* played_ = nullptr;
};

TEST_F(VerifiedBoardsTest, AGamePlayedThroughTheMenuIsUploadedVerifiedAndOnItsBoard) {
    ASSERT_TRUE(played_->has_value());
    const RunRecord& record = **played_;
    const Json board = WaitForBoard(server_->Port(), "endless", 1);
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["score"], record.score);
    EXPECT_EQ(board["entries"][0]["rank"], 1);
    EXPECT_EQ(Parse(HttpCall(server_->Port(), "GET", "/leaderboard.json", "",
                             ""))["boards"][0]["entries"][0]["score"],
              record.score);
}

TEST_F(VerifiedBoardsTest, RecordsThatClaimWhatTheirGameDidNotDoAreRefusedWithTheReason) {
    ASSERT_TRUE(played_->has_value());
    const std::uint16_t port = server_->Port();
    // Ann herself, changing her own record.
    const std::string token = GamePlayer(port, temp_->Path() / "pref-ann", "Ann");

    RunRecord raised = **played_;
    raised.score += 1;
    Json run = WaitForVerdict(port, token, Upload(port, token, raised, "raised"));
    EXPECT_EQ(run["status"], "refused");
    EXPECT_NE(run.value("reason", std::string()).find("not the claimed"), std::string::npos)
        << run.dump();

    RunRecord moved = **played_;
    int ups = 0;
    for (RunEvent& e : moved.events) {
        if (e.op == RunEvent::Op::Up && ++ups == 10) {
            ++e.frame;
            break;
        }
    }
    run = WaitForVerdict(port, token, Upload(port, token, moved, "moved"));
    // Refused, or accepted with the score its own game reached: never the claim alone.
    if (run["status"] == "verified") {
        EXPECT_EQ(run["score"], moved.score);
    } else {
        EXPECT_EQ(run["status"], "refused");
        EXPECT_FALSE(run.value("reason", std::string()).empty());
    }
    // Nothing but the honest run is on the board.
    const Json board = WaitForBoard(port, "endless", 1);
    EXPECT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["score"], (*played_)->score);
    // The same upload sent twice is one run.
    const Json again = {{"key", "raised"}, {"record", Json::parse(raised.ToJson())}};
    EXPECT_EQ(HttpCall(port, "POST", "/v1/runs", token, again.dump()).status, 200);
}

// Ann's game was begun online: its record carries her run ticket. Another player's upload of it,
// with her ticket, without it, or with a ticket of their own for her game's start, is refused.
TEST_F(VerifiedBoardsTest, AnotherPlayersRecordIsNotRankedForItsThief) {
    ASSERT_TRUE(played_->has_value());
    const std::uint16_t port = server_->Port();
    ASSERT_FALSE((*played_)->ticket.empty()) << "a game begun online carries its ticket";
    const std::string thief = NewPlayer(port, "thief-1", "Thief");
    RunRecord stripped = **played_;
    stripped.ticket.clear();
    for (const RunRecord* record : {&**played_, &stripped}) {
        const Json body = {{"key", "stolen-" + std::to_string(record->ticket.size())},
                           {"record", Json::parse(record->ToJson())}};
        const HttpReply reply = HttpCall(port, "POST", "/v1/runs", thief, body.dump());
        EXPECT_EQ(reply.status, 409) << reply.body;
        EXPECT_NE(reply.body.find("begun online by another player"), std::string::npos)
            << reply.body;
    }
    const Json start = {{"start", Json::parse(stripped.ToJson())}};
    const HttpReply ticket = HttpCall(port, "POST", "/v1/runs/tickets", thief, start.dump());
    EXPECT_EQ(ticket.status, 409) << ticket.body;

    // Ann's own run says it was played online.
    const Json mine = Parse(
        HttpCall(port, "GET", "/v1/runs", GamePlayer(port, temp_->Path() / "pref-ann", "Ann"), ""));
    ASSERT_FALSE(mine.value("runs", Json::array()).empty()) << mine.dump();
    EXPECT_EQ(mine["runs"].back()["offline"], false) << mine.dump();
    EXPECT_EQ(WaitForBoard(port, "endless", 1)["entries"].size(), 1u);
}

TEST_F(VerifiedBoardsTest, GarbageGetsAClear4xxAndTheServerKeepsAnswering) {
    ASSERT_TRUE(played_->has_value());
    const std::uint16_t port = server_->Port();
    const std::string token = GamePlayer(port, temp_->Path() / "pref-ann", "Ann");
    const Json good = Json::parse((*played_)->ToJson());
    const auto with = [&](const char* field, const Json& value) {
        Json record = good;
        record[field] = value;
        return Json{{"key", std::string("k-") + field}, {"record", record}}.dump();
    };
    const struct {
        std::string body;
        int status;
        std::string says;
    } cases[] = {
        {"not json at all", 400, "Malformed JSON"},
        {R"({"key":"k","record":[1,2,3]})", 400, "run record"},
        {R"({"record":{}})", 400, "\"key\""},
        {with("format", 7), 422, "format 7"},
        {with("version", "0.0 (git deadbeef)"), 422, "update the game"},
        {with("scene", "MenuScene"), 422, "not a scene"},
        {with("frames", 432001), 422, "more than"},
        {with("score", -5), 400, "\"score\""},
        {with("daily", "1999-01-01"), 400, "\"daily\""},
        {with("daily", "2001-01-01"), 422, "closed"},
        {with("events", 12), 400, "\"events\""},
        {with("continues", 164), 422, "went on after a continue is not ranked"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = HttpCall(port, "POST", "/v1/runs", token, c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 120) << " -> " << reply.body;
        EXPECT_NE(Parse(reply).value("error", std::string()).find(c.says), std::string::npos)
            << reply.body;
    }
    // A body past the limit is refused before it is read.
    const std::string huge(5 * 1024 * 1024, 'x');
    EXPECT_EQ(HttpCall(port, "POST", "/v1/runs", token, huge).status, 413);
    // A record the server can read but the verifier cannot: refused with the reason.
    Json broken = good;
    broken["events"] = "1 z\n";
    const HttpReply sent = HttpCall(port, "POST", "/v1/runs", token,
                                    Json{{"key", "broken"}, {"record", broken}}.dump());
    ASSERT_EQ(sent.status, 202) << sent.body;
    const Json run = WaitForVerdict(port, token, Parse(sent)["runId"]);
    EXPECT_EQ(run["status"], "refused");
    EXPECT_NE(run.value("reason", std::string()).find("unknown event"), std::string::npos)
        << run.dump();
    EXPECT_EQ(HttpCall(port, "GET", "/leaderboard", "", "").status, 200);
}

TEST_F(VerifiedBoardsTest, ADailyBoardRanksItsPlayersAndYesterdayKeepsItsOwn) {
    const std::uint16_t port = server_->Port();
    const fs::path& dir = temp_->Path();
    std::vector<RunRecord> today;
    for (int player = 0; player < 2; ++player) {
        const std::optional<RunRecord> r =
            Play(port, Script("Daily Button", player * 3, 10 + player),
                 dir / ("pref-daily-" + std::to_string(player)), dir);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->daily, Today());
        today.push_back(*r);
    }
    ASSERT_NE(today[0].score, today[1].score) << "two different games";
    ::setenv("GRUBTIDE_TODAY", Yesterday().c_str(), 1);
    const std::optional<RunRecord> old =
        Play(port, Script("Daily Button", 1), dir / "pref-daily-old", dir);
    ::unsetenv("GRUBTIDE_TODAY");
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->daily, Yesterday());

    const Json board = WaitForBoard(port, "daily", 2);
    ASSERT_EQ(board["entries"].size(), 2u) << board.dump();
    const std::int64_t high = std::max(today[0].score, today[1].score);
    const std::int64_t low = std::min(today[0].score, today[1].score);
    EXPECT_EQ(board["entries"][0]["score"], high);
    EXPECT_EQ(board["entries"][0]["rank"], 1);
    EXPECT_EQ(board["entries"][1]["score"], low);
    EXPECT_EQ(board["entries"][1]["rank"], 2);
    const Json yesterday = WaitForBoard(port, "daily-" + Yesterday(), 1);
    ASSERT_EQ(yesterday["entries"].size(), 1u);
    EXPECT_EQ(yesterday["entries"][0]["score"], old->score);
    // The mode's own board keeps only its all-time run.
    EXPECT_EQ(WaitForBoard(port, "endless", 1)["entries"].size(), 1u);
}

// Reads a label of the scene at the end of a game run (through the run's own hooks).
std::map<std::string, std::string> PlayAndRead(std::uint16_t port, const std::string& script,
                                               int frames, const fs::path& pref,
                                               const fs::path& dir,
                                               const std::vector<std::string>& labels) {
    std::ofstream(dir / "script.txt") << script;
    const std::vector<std::string> args = {"--headless",
                                           "--frames",
                                           std::to_string(frames),
                                           "--script",
                                           (dir / "script.txt").string(),
                                           "--pref-dir",
                                           pref.string(),
                                           "--backend",
                                           "http://127.0.0.1:" + std::to_string(port)};
    auto read = std::make_shared<std::map<std::string, std::string>>();
    const engine::RunResult result =
        grubtide::RunGame(args, [read, labels](engine::RunnerSetup& setup) {
            setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
            auto destroying = setup.onEngineDestroying;
            setup.onEngineDestroying = [destroying, read, labels](engine::Engine& e) {
                for (const std::string& name : labels) {
                    const engine::GameObject* o = e.Find(name);
                    const auto* label = o != nullptr ? o->GetComponent<engine::Text>() : nullptr;
                    (*read)[name] = label != nullptr ? label->text : std::string("(not shown)");
                }
                destroying(e);
            };
        });
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    return *read;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

TEST_F(VerifiedBoardsTest, NamesArePlainTextInTheGameAndOnThePublicPage) {
    ASSERT_TRUE(played_->has_value());
    const std::uint16_t port = server_->Port();
    const std::string markup = "<i>Esc</i><script>alert(1)</script>";
    // Another player's game, dropped all in one place: a short one, ranked below Ann's.
    std::string heap = "5 click Play Button\n12 click Endless Button\n";
    for (int frame = 40; frame < 8000; frame += 100) {
        heap += std::to_string(frame) + " down 540 300\n" + std::to_string(frame + 30) + " up\n";
    }
    const fs::path pref = temp_->Path() / "pref-esc";
    const std::optional<RunRecord> short_ = Play(port, heap, pref, temp_->Path());
    ASSERT_TRUE(short_.has_value());
    ASSERT_LT(short_->score, (*played_)->score);
    (void)GamePlayer(port, pref, markup);  // the player takes the name
    const Json board = WaitForBoard(port, "endless", 2);
    ASSERT_EQ(board["entries"].size(), 2u);
    EXPECT_EQ(board["entries"][1]["displayName"], markup);

    // In the game: the menu's leaderboard, the Endless tab, as the first player.
    const auto labels =
        PlayAndRead(port, "5 click Leaderboard Button\n30 click Leaderboard Tab Endless\n", 120,
                    temp_->Path() / "pref-ann", temp_->Path(),
                    {"Leaderboard Row 1 Rank", "Leaderboard Row 2 Name", "Leaderboard Row 2 Score",
                     "Leaderboard Own Line", "Leaderboard Title"});
    EXPECT_EQ(labels.at("Leaderboard Title"), "Endless");
    EXPECT_EQ(labels.at("Leaderboard Row 1 Rank"), "1");
    EXPECT_EQ(labels.at("Leaderboard Row 2 Name"), grubtide::LeaderboardScreen::ColumnName(markup));
    EXPECT_TRUE(labels.at("Leaderboard Row 2 Name").starts_with("<i>Esc</i>"));
    EXPECT_EQ(labels.at("Leaderboard Row 2 Score"), std::to_string(short_->score));
    EXPECT_EQ(labels.at("Leaderboard Own Line"),
              "Your best: " + std::to_string((*played_)->score) + ", rank 1");

    // The public page in headless Chromium: the name is text, no element of it exists and no
    // script of it ran; a page that measures it in a 390-pixel frame finds no sideways overflow.
    const HttpReply page = HttpCall(port, "GET", "/leaderboard", "", "");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
    const fs::path dir = temp_->Path();
    std::ofstream(dir / "leaderboard.html") << page.body;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/leaderboard";
    const std::string chromium =
        "chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions "
        "--user-data-dir=" +
        (dir / "chromium").string();
    const std::string dom =
        RunCommand(chromium + " --virtual-time-budget=3000 --dump-dom " + url + " 2>/dev/null");
    EXPECT_NE(dom.find("&lt;i&gt;Esc&lt;/i&gt;&lt;script&gt;"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<i>Esc"), std::string::npos);
    EXPECT_NE(dom.find("<title>Grubtide leaderboards</title>"), std::string::npos);
    // A wrapper of our own (scripts allowed there) lays the page out in a 390-pixel frame.
    nlohmann::json html = page.body;
    std::ofstream(dir / "measure.html")
        << "<!DOCTYPE html><html><body style=\"margin:0\"><iframe id=\"f\" "
           "style=\"width:390px;height:800px;border:0\" sandbox=\"allow-same-origin\"></iframe>"
           "<pre id=\"out\">waiting</pre><script>const f=document.getElementById('f');"
           "f.onload=()=>{const d=f.contentDocument.documentElement;"
           "document.getElementById('out').textContent='scroll '+d.scrollWidth+' client '+"
           "d.clientWidth+' italics '+f.contentDocument.getElementsByTagName('i').length;};"
           "f.srcdoc="
        << html.dump() << ";</script></body></html>";
    const std::string measured =
        RunCommand(chromium +
                   " --allow-file-access-from-files --virtual-time-budget=3000 "
                   "--dump-dom file://" +
                   (dir / "measure.html").string() + " 2>/dev/null");
    EXPECT_NE(measured.find("scroll 390 client 390 italics 0"), std::string::npos) << measured;
    // The phone-sized picture, kept beside the test's build folder.
    const fs::path shot = fs::path(GRUBTIDE_TEST_ARTIFACTS_DIR) / "leaderboard-390.png";
    fs::create_directories(shot.parent_path());
    fs::remove(shot);
    (void)RunCommand(chromium + " --hide-scrollbars --window-size=390,1400 --screenshot=" +
                     shot.string() + " " + url + " 2>/dev/null");
    ASSERT_TRUE(fs::exists(shot));
    std::ifstream png(shot, std::ios::binary);
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    const unsigned width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    EXPECT_EQ(width, 390u);
}

// A game continued again and again ranks with the score of its first end panel; the end panel
// says so once the game has gone on.
TEST_F(VerifiedBoardsTest, AContinuedGameRanksItsFirstEndPanelAndTheEndPanelSaysSo) {
    const std::uint16_t port = server_->Port();
    std::string script = Script("Braai Button", 3);
    for (int frame = 100; frame < 12000; frame += 40) {
        script += std::to_string(frame) + " click Lose Continue Button\n";
    }
    const auto labels = PlayAndRead(port, script, 17000, temp_->Path() / "pref-continue",
                                    temp_->Path(), {"Lose Ranked Note", "Lose Score"});
    const Json board = WaitForBoard(port, "braai", 1);
    ASSERT_EQ(board["entries"].size(), 1u);
    const std::int64_t ranked = board["entries"][0]["score"];
    EXPECT_EQ(labels.at("Lose Ranked Note"), grubtide::EndPanelView::RankedNote(2, ranked));
    EXPECT_LT(ranked, std::stoll(labels.at("Lose Score"))) << "the game went on scoring";
}

// The menu's leaderboard opens on a verified board; the game service's board, where anyone can
// post any number, says it is unverified and fits even the largest score in its column.
TEST_F(VerifiedBoardsTest, TheLeaderboardOpensOnAVerifiedBoardAndMarksTheOtherUnverified) {
    const std::uint16_t port = server_->Port();
    const std::string token = NewPlayer(port, "huge-1", "Huge");
    const HttpReply posted =
        HttpCall(port, "POST", "/v1/games/leaderboards/leaderboard_grubtide_leaderboard/scores",
                 token, R"({"score": 9223372036854775807})");
    ASSERT_EQ(posted.status, 200) << posted.body;
    const std::vector<std::string> labels = {"Leaderboard Title", "Leaderboard Own Line",
                                             "Leaderboard Row 1 Name", "Leaderboard Row 1 Score"};
    const fs::path pref = temp_->Path() / "pref-reader";
    auto shown = PlayAndRead(port, "5 click Leaderboard Button\n", 60, pref, temp_->Path(), labels);
    EXPECT_EQ(shown.at("Leaderboard Title"), "Endless");
    shown = PlayAndRead(port, "5 click Leaderboard Button\n30 click Leaderboard Tab Unverified\n",
                        90, pref, temp_->Path(), labels);
    EXPECT_EQ(shown.at("Leaderboard Title"), "Unverified scores");
    EXPECT_EQ(shown.at("Leaderboard Own Line"), "Scores as sent: not checked by replay");
    EXPECT_EQ(shown.at("Leaderboard Row 1 Name"), "Huge");
    EXPECT_EQ(shown.at("Leaderboard Row 1 Score"), "9.22e18");
}

// The player's own run refused by the verifier: the game's leaderboard says so, with why, beside
// the best that stands.
TEST_F(VerifiedBoardsTest, ThePlayerSeesTheirRefusedRunAndItsReasonInTheGame) {
    ASSERT_TRUE(played_->has_value());
    const std::uint16_t port = server_->Port();
    const fs::path pref = temp_->Path() / "pref-ann";
    // Ann's own game-service identity, as her game keeps it.
    const std::string token = GamePlayer(port, pref, "Ann");
    (void)WaitForBoard(port, "endless", 1);  // her honest run is on the board first
    RunRecord raised = **played_;
    raised.score += 1;
    const Json run = WaitForVerdict(port, token, Upload(port, token, raised, "ann-raised"));
    ASSERT_EQ(run["status"], "refused") << run.dump();

    const auto labels =
        PlayAndRead(port, "5 click Leaderboard Button\n30 click Leaderboard Tab Endless\n", 120,
                    pref, temp_->Path(), {"Leaderboard Own Line", "Leaderboard Run Line"});
    const std::string best = std::to_string((*played_)->score);
    EXPECT_EQ(labels.at("Leaderboard Own Line"), "Your best: " + best + ", rank 1");
    EXPECT_TRUE(labels.at("Leaderboard Run Line")
                    .starts_with("Your run of " + std::to_string(raised.score) +
                                 " points was refused: the replayed game scored " + best))
        << labels.at("Leaderboard Run Line");
}

// A run the server will not take at all (its day's challenge closed before it was sent): the
// game's leaderboard tells the player so, with the server's reason, also after a restart.
TEST_F(VerifiedBoardsTest, ARunTheServerWouldNotTakeIsShownWithTheReason) {
    const std::uint16_t port = server_->Port();
    const fs::path& dir = temp_->Path();
    const std::string late = DaysAgo(3);
    ::setenv("GRUBTIDE_TODAY", late.c_str(), 1);
    const std::optional<RunRecord> old =
        Play(port, Script("Daily Button", 2), dir / "pref-late", dir);
    ::unsetenv("GRUBTIDE_TODAY");
    ASSERT_TRUE(old.has_value());
    ASSERT_EQ(old->daily, late);

    const auto labels =
        PlayAndRead(port, "5 click Leaderboard Button\n30 click Leaderboard Tab Daily\n", 120,
                    dir / "pref-late", dir, {"Leaderboard Run Line", "Leaderboard Own Line"});
    EXPECT_EQ(labels.at("Leaderboard Run Line"),
              "Your run of " + std::to_string(old->score) +
                  " points was not taken: The daily challenge of " + late + " is closed");
    EXPECT_EQ(labels.at("Leaderboard Own Line"), "You are not on this board yet");
}

// A run played while the server cannot be reached stays queued on the device and is sent, and
// verified, when the game next starts with the server there.
TEST_F(VerifiedBoardsTest, ARunPlayedOfflineIsSentLaterAndVerified) {
    const fs::path& dir = temp_->Path();
    const fs::path pref = dir / "pref-offline";
    std::uint16_t deadPort = 0;
    {
        // A port that was free a moment ago and has nobody listening now.
        const ServerProcess gone(GRUBTIDE_SERVER_BINARY, (dir / "gone.db").string(),
                                 ServerProcess::kNoLimits);
        deadPort = gone.Port();
    }
    const std::optional<RunRecord> played = Play(deadPort, Script("Pizza Button", 4), pref, dir);
    ASSERT_TRUE(played.has_value());
    std::ifstream queued(pref / "outbox.json");
    const Json outbox = Json::parse(queued, nullptr, false);
    ASSERT_TRUE(outbox.is_object()) << "no outbox";
    int runs = 0;
    for (const Json& entry : outbox.value("entries", Json::array())) {
        runs += entry.value("kind", std::string()) == "run" ? 1 : 0;
    }
    EXPECT_EQ(runs, 1) << outbox.dump();

    // The next start, with the server: a few frames, then the run is on its board, and says it
    // was played offline.
    const std::uint16_t port = server_->Port();
    (void)PlayAndRead(port, "", 30, pref, dir, {});
    const Json board = WaitForBoard(port, "pizza", 1);
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["score"], played->score);
    const Json mine = Parse(HttpCall(port, "GET", "/v1/runs", GamePlayer(port, pref, "Owl"), ""));
    ASSERT_EQ(mine.value("runs", Json::array()).size(), 1u) << mine.dump();
    EXPECT_EQ(mine["runs"][0]["offline"], true);

    // Its copy, sent by another player, is refused: it is the same game, begun by nobody online.
    const Json copy = {{"key", "copy"}, {"record", Json::parse(played->ToJson())}};
    const HttpReply stolen =
        HttpCall(port, "POST", "/v1/runs", NewPlayer(port, "copier-1", "Copier"), copy.dump());
    EXPECT_EQ(stolen.status, 409) << stolen.body;
    EXPECT_NE(stolen.body.find("already sent by another player"), std::string::npos) << stolen.body;
}

// A server that checks no runs refuses an upload once, and the game shows why on its leaderboard
// instead of sending it again and again; the score post of the same game still gets there.
TEST(NoVerifierTest, AnUploadIsRefusedOnceAndTheScorePostGoesOn) {
    engine::Log::SetStderr(false);
    const base::TempDir temp("no-verifier");
    const fs::path& dir = temp.Path();
    std::vector<std::string> args = ServerProcess::kNoLimits;
    args.insert(args.end(), {"--verifier", "off"});
    const ServerProcess server(GRUBTIDE_SERVER_BINARY, (dir / "server.db").string(), args);
    const std::optional<RunRecord> played =
        Play(server.Port(), Script("Braai Button", 1), dir / "pref", dir);
    ASSERT_TRUE(played.has_value());
    std::ifstream queued(dir / "pref" / "outbox.json");
    const Json outbox = Json::parse(queued, nullptr, false);
    EXPECT_TRUE(outbox.value("entries", Json::array()).empty()) << outbox.dump();

    const auto labels =
        PlayAndRead(server.Port(), "5 click Leaderboard Button\n30 click Leaderboard Tab Braai\n",
                    120, dir / "pref", dir, {"Leaderboard Run Line"});
    EXPECT_EQ(labels.at("Leaderboard Run Line"),
              "Your run of " + std::to_string(played->score) +
                  " points was not taken: This server checks no runs (it has no verifier)");
    const std::string token = NewPlayer(server.Port(), "reader-1", "Reader");
    const Json scores = Parse(
        HttpCall(server.Port(), "GET",
                 "/v1/games/leaderboards/leaderboard_grubtide_leaderboard/scores", token, ""));
    ASSERT_EQ(scores.value("entries", Json::array()).size(), 1u) << scores.dump();
    EXPECT_EQ(scores["entries"][0]["score"], played->score);
}

// A server started from the build tree without --verifier takes the verifier built there.
TEST(NoVerifierTest, AServerOfTheBuildTreeFindsItsVerifier) {
    const base::TempDir temp("build-tree-verifier");
    const ServerProcess server(GRUBTIDE_SERVER_BINARY, (temp.Path() / "server.db").string(),
                               ServerProcess::kNoLimits);
    const std::string token = NewPlayer(server.Port(), "finder-1", "Finder");
    RunRecord record;
    record.version = grubtide::cli::BuildVersion();
    record.scene = "TestScene";
    record.random = {1, 2, 3, 4};
    record.frames = 60;
    record.clock.timeScale = 1.0;
    const Json run =
        WaitForVerdict(server.Port(), token, Upload(server.Port(), token, record, "k"));
    EXPECT_EQ(run["status"], "refused");
    EXPECT_NE(run.value("reason", std::string()).find("did not reach the end panel"),
              std::string::npos)
        << run.dump();
}

// A replay that would go on past its limits is cut off there, and the run refused with why.
TEST(VerifierLimitsTest, AReplayThatWouldRunOnIsCutOffAtTheLimit) {
    engine::Log::SetStderr(false);
    const base::TempDir temp("verifier-limits");
    const ServerProcess server(
        GRUBTIDE_SERVER_BINARY, (temp.Path() / "server.db").string(),
        ServerArgs(temp.Path(), {"--verify-cpu-seconds", "1", "--verify-cpu-ms-per-game-minute",
                                 "0", "--verify-wall-seconds", "3"}));
    const std::string token = NewPlayer(server.Port(), "long-1", "Long");
    // Two hours of frames of a game that never ends: the finger goes down and never lifts, so
    // nothing drops; it keeps moving, so every frame steers the dropper. Every frame is as long
    // as a frame may be (five physics steps): the costliest replay a record can ask for, far
    // past a processor second however fast a step gets.
    RunRecord record;
    record.version = grubtide::cli::BuildVersion();
    record.scene = "TestScene";
    record.random = {1, 2, 3, 4};
    record.frames = RunRecord::kMaxFrames;
    record.score = 10;
    record.clock.timeScale = 1.0;
    record.frameTimes.assign(static_cast<std::size_t>(RunRecord::kMaxFrames),
                             engine::Time::kMaxFrameTime);
    for (std::int64_t f = 30; f < 200'000; ++f) {
        RunEvent e;
        e.frame = f;
        e.op = f == 30 ? RunEvent::Op::Down : RunEvent::Op::Move;
        e.position = {static_cast<float>(300 + f % 400), 300.0f};
        record.events.push_back(e);
    }
    const auto started = std::chrono::steady_clock::now();
    const Json run =
        WaitForVerdict(server.Port(), token, Upload(server.Port(), token, record, "long"));
    EXPECT_EQ(run["status"], "refused");
    EXPECT_NE(run.value("reason", std::string()).find("stopped"), std::string::npos) << run.dump();
    // The limit's doing, said as such: not a crash, and not tried again.
    EXPECT_TRUE(run["cause"] == "processor-limit" || run["cause"] == "time-limit") << run.dump();
    EXPECT_EQ(run["attempts"], 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
