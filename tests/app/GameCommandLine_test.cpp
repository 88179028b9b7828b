// The game's command line: a table of arguments and what they give, and bad arguments that
// stop the run before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameCommandLine.h"

namespace {

TEST(GameCommandLineTest, GoodArgumentsFillTheOptions) {
    grubtide::GameOptions g;
    // A reference into g, bound before parsing, so the checks below see what ParseArgs writes.
    const engine::RunnerOptions& o = g.run;
    // Mixes values given as a separate argument with values joined by an equals sign. The seed is
    // the largest 64-bit unsigned value, so a parser going through a signed or floating type would
    // fail here. --headless has to be present because --script is refused without it.
    const std::vector<std::string> all = {"--headless",
                                          "--scene",
                                          "TestScene 1",
                                          "--frames=600",
                                          "--seed",
                                          "18446744073709551615",
                                          "--script",
                                          "in.txt",
                                          "--log",
                                          "log.txt",
                                          "--dump",
                                          "out.json",
                                          "--screenshot=shot.png",
                                          "--backend",
                                          "https://example.org:8443/api",
                                          "--content",
                                          "c",
                                          "--assets",
                                          "a",
                                          "--pref-dir",
                                          "p=q",
                                          "--bot"};
    // Both value forms; one alone is enough to see it.
    grubtide::GameOptions eq;
    // Only the first equals sign separates name from value, so --scene=A=B must give the scene
    // A=B.
    ASSERT_FALSE(
        grubtide::ParseArgs(std::vector<std::string>{"--seed=5", "--scene=A=B"}, &eq).exitCode);
    EXPECT_EQ(eq.run.seed, 5u);
    EXPECT_EQ(eq.run.scene, "A=B");
    // The second ParseArgs call is evaluated only when the assertion fails, to print the reason;
    // the test then returns, so g is never checked after being parsed twice.
    ASSERT_FALSE(grubtide::ParseArgs(all, &g).exitCode) << grubtide::ParseArgs(all, &g).message;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "TestScene 1");
    EXPECT_EQ(o.frames, 600);
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.scriptPath, "in.txt");
    EXPECT_EQ(o.logPath, "log.txt");
    EXPECT_EQ(o.dumpPath, "out.json");
    EXPECT_EQ(o.screenshotPath, "shot.png");
    EXPECT_EQ(g.backendUrl, "https://example.org:8443/api");
    EXPECT_EQ(o.contentDir, "c");
    EXPECT_EQ(o.assetsDir, "a");
    EXPECT_EQ(o.prefDir, "p=q");
    EXPECT_TRUE(g.bot);

    // With no arguments the frame count is unset rather than 0, because 0 is itself an accepted
    // value for --frames.
    grubtide::GameOptions defaults;
    ASSERT_FALSE(grubtide::ParseArgs({}, &defaults).exitCode);
    EXPECT_FALSE(defaults.run.headless);
    EXPECT_FALSE(defaults.bot);
    EXPECT_FALSE(defaults.run.frames.has_value());
    EXPECT_EQ(defaults.run.seed, 1u);
    EXPECT_TRUE(defaults.run.scene.empty());
}

// Goes through RunGame rather than ParseArgs, so it covers the exit code, the full text shown to
// the user and the fact that the run stops before its setup callback.
TEST(GameCommandLineTest, BadArgumentsExitWithTheirReasonAndTheUsage) {
    struct Case {
        std::vector<std::string> args;
        // Just the middle of the expected message; the loop adds the program name in front and the
        // usage after it.
        const char* reason;
    };
    // The number rows sit one step outside the range: 1000000000001 frames, and a seed one above
    // the largest 64-bit value. Others show that a value must be plain digits, so "1e3" and " 5"
    // are refused, that a following option is not swallowed as a value, and that repeating an
    // option is an error instead of the last one winning.
    const std::vector<Case> cases = {
        {{"--fast"}, "The following argument was not expected: --fast"},
        {{"--bot=yes"}, "bot was given a disallowed flag override"},
        {{"-h"}, "The following argument was not expected: -h"},
        {{"--headless", "TestScene"}, "The following argument was not expected: TestScene"},
        {{"--scene"}, "--scene: 1 required NAME missing"},
        {{"--scene", "--headless"}, "--scene needs a value (\"--headless\" is an option)"},
        {{"--scene="}, "--scene: 1 required NAME missing"},
        {{"--frames", "ten"}, "--frames needs a whole number from 0 to 1000000000000, not \"ten\""},
        {{"--frames", "-1"}, "--frames needs a whole number from 0 to 1000000000000, not \"-1\""},
        {{"--frames", "1e3"}, "--frames needs a whole number from 0 to 1000000000000, not \"1e3\""},
        {{"--frames", "1000000000001"},
         "--frames needs a whole number from 0 to 1000000000000, not \"1000000000001\""},
        {{"--seed", "-1"},
         "--seed needs a whole number from 0 to 18446744073709551615, not \"-1\""},
        {{"--seed", "18446744073709551616"},
         "--seed needs a whole number from 0 to 18446744073709551615, not "
         "\"18446744073709551616\""},
        {{"--seed", " 5"},
         "--seed needs a whole number from 0 to 18446744073709551615, not \" 5\""},
        {{"--headless=yes"}, "headless was given a disallowed flag override"},
        {{"--frames", "5", "--frames", "6"}, "--frames: At Most 1 required but received 2"},
        {{"--backend", "ftp://x"},
         "--backend needs an http:// or https:// URL with a host, not "
         "\"ftp://x\""},
        {{"--backend", "http://"},
         "--backend needs an http:// or https:// URL with a host, not "
         "\"http://\""},
        {{"--backend", "https://a b"},
         "--backend needs an http:// or https:// URL with a host, "
         "not \"https://a b\""},
        {{"--backend", "localhost:8080"},
         "--backend needs an http:// or https:// URL with a "
         "host, not \"localhost:8080\""},
        {{"--script", "in.txt"}, "--script needs --headless (a window run takes real input)"},
    };
    // Set if the setup callback is ever reached. One flag serves all rows, so it is checked once
    // after the loop.
    bool adjusted = false;
    for (const auto& c : cases) {
        // Names the row in any failure, since the checks below are the same lines for every case.
        // They are EXPECT checks, so one bad row does not hide the rest.
        SCOPED_TRACE(c.reason);
        const auto result =
            grubtide::RunGame(c.args, [&](engine::RunnerSetup&) { adjusted = true; });
        EXPECT_EQ(result.exitCode, engine::kExitUsage);
        EXPECT_EQ(result.message,
                  std::string("grubtide: ") + c.reason + "\n\n" + grubtide::Usage());
    }
    EXPECT_FALSE(adjusted);  // nothing starts on bad arguments
}

TEST(GameCommandLineTest, VersionNamesTheProjectVersionAndTheCommit) {
    const auto result = grubtide::RunGame(std::vector<std::string>{"--version"});
    EXPECT_EQ(result.exitCode, engine::kExitOk);
    // Both sides may come from the same function here, so this alone would accept a wrong version
    // line. The next check ties the start of the text to the version the build passes in; the
    // macro must be a string literal to join with its neighbours. The commit after "(git " is left
    // open because it changes.
    EXPECT_EQ(result.message, grubtide::cli::VersionLine("grubtide") + "\n");
    EXPECT_TRUE(result.message.starts_with("grubtide " GRUBTIDE_TEST_PROJECT_VERSION " (git "))
        << result.message;
}

TEST(GameCommandLineTest, HelpPrintsTheUsageAndEveryOption) {
    // --help wins even with another option before it, and its message is the bare usage, without
    // the program name that starts an error.
    const auto result = grubtide::RunGame(std::vector<std::string>{"--headless", "--help"});
    EXPECT_EQ(result.exitCode, engine::kExitOk);
    EXPECT_EQ(result.message, grubtide::Usage());
    // Comparing with Usage() cannot notice an option missing from the usage itself, so each one is
    // looked for by name, together with its value's placeholder. A new option needs an entry here
    // to be covered.
    for (const char* option :
         {"--headless", "--scene NAME", "--frames N", "--seed S", "--script FILE", "--log FILE",
          "--dump FILE", "--screenshot FILE", "--backend URL", "--content DIR", "--assets DIR",
          "--pref-dir DIR", "--bot", "--help", "--version"}) {
        EXPECT_NE(result.message.find(option), std::string::npos) << option;
    }
}

}  // namespace
