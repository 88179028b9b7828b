// Accounts through the game's runner, as the executable runs them headless on its embedded
// services: scripted sign-ups and logins from the menu's account panel, after games.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GameCommandLine.h"
#include "SilentServer.h"
#include "TestServer.h"
#include "engine/core/Log.h"
#include "engine/runner/Runner.h"

namespace fs = std::filesystem;

namespace {

class AccountsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        dir_ = fs::temp_directory_path() /
               ("grubtide-accounts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game headless for `frames` frames with `script` (on the embedded services, or on
    // `backend`); returns the log's lines.
    std::vector<std::string> Play(const std::string& script, int frames,
                                  const std::string& backend = {},
                                  const std::vector<std::string>& extra = {},
                                  std::chrono::milliseconds extraPerFrame = {}) {
        { std::ofstream(dir_ / "script.txt") << script; }
        fs::remove(dir_ / "log.txt");
        std::vector<std::string> args = {"--headless",
                                         "--frames",
                                         std::to_string(frames),
                                         "--script",
                                         (dir_ / "script.txt").string(),
                                         "--log",
                                         (dir_ / "log.txt").string(),
                                         "--pref-dir",
                                         (dir_ / "pref").string()};
        if (!backend.empty()) {
            args.insert(args.end(), {"--backend", backend});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        const engine::RunResult result =
            grubtide::RunGame(args, [extraPerFrame](engine::RunnerSetup& setup) {
                setup.contentDirs = {GRUBTIDE_SOURCE_CONTENT_DIR};
                if (extraPerFrame.count() > 0) {
                    // A slower machine: each frame takes that much longer on the wall clock.
                    setup.afterFrame = [inner = setup.afterFrame,
                                        extraPerFrame](engine::Engine& e) {
                        std::this_thread::sleep_for(extraPerFrame);
                        inner(e);
                    };
                }
            });
        EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "log.txt");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    fs::path dir_;
};

// The account lines of a log, in order: what the account component and its handlers write.
std::vector<std::string> AccountLines(const std::vector<std::string>& log) {
    const std::vector<std::string> prefixes = {"info: Default data", "info: User signed in",
                                               "info: True",         "info: False",
                                               "info: Signed in",    "info: Signed out",
                                               "info: username",     "info: score: ",
                                               "info: hearts: ",     "error: ",
                                               "warning: "};
    std::vector<std::string> out;
    for (const std::string& line : log) {
        for (const std::string& prefix : prefixes) {
            if (line.starts_with(prefix)) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

// The uid in "info: Signed in <uid>" lines, in order of first appearance.
std::vector<std::string> SignedInIds(const std::vector<std::string>& log) {
    std::vector<std::string> ids;
    for (const std::string& line : log) {
        if (line.starts_with("info: Signed in ")) {
            const std::string id = line.substr(16);
            if (ids.empty() || ids.back() != id) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

// A game, back to the menu through the pause panel, then a sign-up and a login in the account
// panel, all from frame `at`. The forms are there only while nobody is signed in: whoever is
// (`signedIn`, and the new account after its sign-up) logs out first.
std::string GameThenAccount(int at, const std::string& email, const std::string& name,
                            bool signedIn) {
    const auto line = [&](int offset, const std::string& event) {
        return std::to_string(at + offset) + " " + event + "\n";
    };
    return line(0, "click Play Button") + line(5, "click Endless Button") +
           line(35, "click PauseBtn") + line(55, "click Pause Menu Button") +
           line(95, "click Account Button") + (signedIn ? line(96, "click LogOut Button") : "") +
           line(96, "click SignUp Tab Button") + line(97, "text Email Input = " + email) +
           line(97, "text Username Input = " + name) +
           line(97, "text Password Input = correct horse") +
           line(97, "text CPassword Input = correct horse") + line(98, "click SignUp Button") +
           line(100, "click LogOut Button") + line(101, "click Login Tab Button") +
           line(102, "text Email Login Input = " + email) +
           line(102, "text Password Login Input = correct horse") + line(103, "click Login Button");
}

// Regression: after one game the menu's controls were bound to the reloaded menu's own copy of
// the account component, which destroys itself, so sign-ups and logins did nothing, silently.
// The run lasts a few hundred frames only: the headless run waits for the services between
// frames, so each step completes before the next one's frame however slow the hashing is.
TEST_F(AccountsRunTest, SignUpAndLoginWorkAfterEveryGame) {
    const std::vector<std::string> log =
        Play(GameThenAccount(5, "ann@example.com", "Ann", false) +
                 GameThenAccount(150, "bo@example.com", "Bo", true),
             300);
    const std::vector<std::string> ids = SignedInIds(log);
    ASSERT_EQ(ids.size(), 2u) << "both players signed in";
    const std::string& ann = ids[0];
    const std::string& bo = ids[1];
    const std::vector<std::string> expected = {
        // After the first game: sign-up, then login, which subscribes the state handler.
        "info: Default data allocated for new user.",
        "info: User signed in successfully: Ann (" + ann + ")",
        "info: True",
        "info: Signed in " + ann,
        "info: username: Ann",
        "info: score: 0",
        "info: hearts: 5",
        // After the second: Ann logs out, the sign-up signs Bo in and Bo logs out again,
        // which the subscribed handler reports.
        "info: Signed out " + ann,
        "info: True",
        "info: Signed in " + bo,
        "info: Default data allocated for new user.",
        "info: Signed out " + bo,
        "info: True",
        "info: Signed in " + bo,
        "info: User signed in successfully: Bo (" + bo + ")",
        "info: True",
        "info: username: Bo",
        "info: score: 0",
        "info: hearts: 5",
    };
    EXPECT_EQ(AccountLines(log), expected);
}

// Regression: the embedded backend's sign-in throttle ran on the wall clock while a headless
// run's time runs as fast as the machine plays it, so one script of failed logins gave 3 or 4
// "Too many failed sign-in attempts" lines from machine to machine. It runs on the run's own
// time now: a failed login every half second of play, three free, then a wait of 1 s, 2 s, 4 s
// after the last failure, on any machine.
TEST_F(AccountsRunTest, AHeadlessRunsSignInThrottleKeepsTheRunsTimeNotTheWallClocks) {
    std::string script = "2 click Account Button\n3 click Login Tab Button\n";
    for (int i = 0; i < 12; ++i) {
        const int at = 10 + 30 * i;
        script += std::to_string(at) + " text Email Login Input = ann@example.com\n" +
                  std::to_string(at) + " text Password Login Input = wrong horse\n" +
                  std::to_string(at) + " click Login Button\n";
    }
    const auto refusals = [](const std::vector<std::string>& log) {
        std::vector<int> which;
        int attempt = 0;
        for (const std::string& line : log) {
            if (line.find("Email sign-in encountered an error") != std::string::npos) {
                ++attempt;
                if (line.find("Too many failed sign-in attempts") != std::string::npos) {
                    which.push_back(attempt);
                }
            }
        }
        return which;
    };
    const std::vector<int> fast = refusals(Play(script, 380));
    fs::remove_all(dir_ / "pref");
    const std::vector<int> slow = refusals(Play(script, 380, {}, {}, std::chrono::milliseconds(8)));
    // Failures at 1, 2, 3 (free), 5 (1 s after 3) and 9 (2 s after 5); the next may come 4 s
    // after that, past the last attempt.
    const std::vector<int> expected = {4, 6, 7, 8, 10, 11, 12};
    EXPECT_EQ(fast, expected);
    EXPECT_EQ(slow, expected) << "a slower machine plays the same game";
}

// Regression: a sign-up and Quit in one frame logged nothing; the account was made but its
// record never written (the answer came after the last frame, with no frame left to take it),
// and against a server that never answers the run took 10 s to end. Quitting now finishes what
// is answered in time and says what it cut off, within 2 s.
TEST_F(AccountsRunTest, QuittingInTheFrameOfASignUpFinishesItOrSaysItCutItOff) {
    const std::string signUpAndQuit =
        "2 click Account Button\n3 click SignUp Tab Button\n"
        "4 text Email Input = quin@example.com\n4 text Username Input = Quin\n"
        "4 text Password Input = correct horse\n4 text CPassword Input = correct horse\n"
        "5 click SignUp Button\n5 click Close Account Button\n5 click Quit Button\n";
    const std::vector<std::string> quit = Play(signUpAndQuit, 100);
    EXPECT_NE(std::find(quit.begin(), quit.end(), "info: Default data allocated for new user."),
              quit.end());
    const std::vector<std::string> login = Play(
        "2 click Account Button\n3 text Email Login Input = quin@example.com\n"
        "3 text Password Login Input = correct horse\n4 click Login Button\n",
        60);
    EXPECT_NE(std::find(login.begin(), login.end(), "info: username: Quin"), login.end())
        << "the record was written";

    fs::remove_all(dir_ / "pref");
    grubtide::testing::SilentServer silent;
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> cut = Play(signUpAndQuit, 100, silent.BaseUrl());
    // Well under the transport's own 10 s timeout: the quit's grace, then the cut-off.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_NE(std::find(cut.begin(), cut.end(),
                        "error: Account creation was canceled: The game closed before the server "
                        "answered"),
              cut.end())
        << ::testing::PrintToString(cut);
}

// The lines a score post writes.
std::vector<std::string> PostLines(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line.find("Score ") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

// The menu's test button that posts 100, in the test panel behind the credits (developer
// tools only).
constexpr const char* kPost100 =
    "5 click Credits Button\n6 click Test Tools Button\n7 click Post Score Button\n";

// A post made while the server is down is retried with growing delays, kept when the game
// quits, and arrives once at the next start with the server up; a third start sends nothing.
TEST_F(AccountsRunTest, APostWhileTheServerIsDownArrivesOnceAtTheNextStart) {
    std::string down;
    {
        grubtide::testing::TestServer gone(true);  // a port nobody listens on any more
        down = gone.BaseUrl();
    }
    const std::vector<std::string> first = PostLines(Play(kPost100, 400, down, {"--developer"}));
    ASSERT_EQ(first.size(), 4u) << "a try at once, then after 1 s, 2 s and 4 s";
    EXPECT_EQ(first[0], "info: Score failed to add Leaderboard");
    for (std::size_t i = 1; i < first.size(); ++i) {
        EXPECT_TRUE(first[i].starts_with("warning: Score post failed: Network error: "))
            << first[i];
        const std::string next =
            "; it stays queued and is tried again in " + std::to_string(1 << (i - 1)) + " s";
        EXPECT_TRUE(first[i].ends_with(next)) << first[i];
    }

    grubtide::testing::TestServer server(true);
    EXPECT_EQ(PostLines(Play("", 30, server.BaseUrl())),
              std::vector<std::string>{"info: Score added to Leaderboard"});
    EXPECT_EQ(PostLines(Play("", 30, server.BaseUrl())), std::vector<std::string>{});
    const std::vector<grubtide::server::ScoreEntry> top =
        server.Store().TopScores(grubtide::server::kDefaultLeaderboardId, 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 100);
}

}  // namespace
