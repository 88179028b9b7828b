// The verifier pool against stand-in verifiers (small shell scripts that end as a replay might):
// how each ending is told apart, the processor limit that grows with the record's frames, and a
// crashed check tried again on another verifier, then refused saying which it was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "TestServer.h"
#include "server/RunQueue.h"
#include "server/SqliteStore.h"
#include "server/VerifierPool.h"

namespace {

namespace fs = std::filesystem;
using grubtide::server::RunVerifier;
using grubtide::server::VerifierOptions;
using grubtide::server::VerifierResult;
using Kind = VerifierResult::Kind;

// A stand-in verifier: reads the record, then runs `body` (sh).
fs::path Script(const fs::path& folder, const std::string& name, const std::string& body) {
    const fs::path path = folder / name;
    std::ofstream(path) << "#!/bin/sh\ncat >/dev/null\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

VerifierOptions Options(const fs::path& program) {
    VerifierOptions options;
    options.program = program;
    options.cpuSeconds = 1;
    options.cpuMsPerGameMinute = 0;
    options.wallSeconds = 20;
    options.memoryBytes = 0;  // the shell's own needs are not the point here
    return options;
}

TEST(VerifierPool, EachWayAVerifierEndsIsToldApart) {
    const grubtide::testing::TempFolder folder;
    const struct {
        const char* name;
        std::string body;
        Kind kind;
        const char* cause;
        const char* says;
    } cases[] = {
        {"verdict", R"(echo '{"accepted": true, "score": 120, "reason": ""}')", Kind::kVerdict, "",
         ""},
        {"refusal", R"(echo '{"accepted": false, "reason": "the replayed game scored 1"}')",
         Kind::kVerdict, "replay", "scored 1"},
        // Burns processor time until the soft limit's SIGXCPU.
        {"spin", "while :; do :; done", Kind::kCutOff, "processor-limit", "processor time"},
        {"segfault", "kill -SEGV $$", Kind::kCrashed, "crashed", "SIGSEGV"},
        {"abort", "kill -ABRT $$", Kind::kCrashed, "crashed", "SIGABRT"},
        // What a kill -9 or the kernel's out-of-memory killer does, well within the limit.
        {"killed", "kill -KILL $$", Kind::kCrashed, "killed", "killed"},
        {"no-memory", "echo 'grubtide-verify: out of memory' >&2; exit 3", Kind::kCrashed,
         "out-of-memory", "out of memory"},
        {"no-sandbox", "echo 'grubtide-verify: cannot enter the sandbox' >&2; exit 1",
         Kind::kFailed, "failed", "cannot enter the sandbox"},
        {"mute", "exit 0", Kind::kFailed, "failed", "no verdict"},
    };
    for (const auto& c : cases) {
        const fs::path scratch = folder.Path() / (std::string("scratch-") + c.name);
        fs::create_directories(scratch);
        const VerifierResult result =
            RunVerifier(Options(Script(folder.Path(), c.name, c.body)), "{}", 100, scratch);
        EXPECT_EQ(result.kind, c.kind) << c.name << ": " << result.reason;
        EXPECT_EQ(result.cause, c.cause) << c.name;
        EXPECT_NE(result.reason.find(c.says), std::string::npos) << c.name << ": " << result.reason;
    }
}

// The server asks at its start, so a verifier that cannot enter its sandbox here is said once,
// not found out run by run.
TEST(VerifierPool, AVerifierThatCannotEnterItsSandboxIsFoundBeforeAnyRun) {
    const grubtide::testing::TempFolder folder;
    VerifierOptions works = Options(
        Script(folder.Path(), "works", R"(echo '{"accepted": false, "reason": "no record"}')"));
    works.scratchRoot = folder.Path() / "scratch";
    EXPECT_EQ(grubtide::server::VerifierProblem(works), "");
    VerifierOptions fails = works;
    fails.program = Script(folder.Path(), "fails",
                           "echo 'grubtide-verify: cannot enter the sandbox: no Landlock' >&2\n"
                           "exit 1");
    EXPECT_NE(grubtide::server::VerifierProblem(fails).find("no Landlock"), std::string::npos);
}

TEST(VerifierPool, TheProcessorLimitGrowsWithTheRecordsFrames) {
    const grubtide::testing::TempFolder folder;
    // Says the processor limit it was given, in seconds.
    const fs::path program = Script(
        folder.Path(), "limits", R"(echo "{\"accepted\": false, \"reason\": \"$(ulimit -t)\"}")");
    VerifierOptions options = Options(program);
    options.cpuSeconds = 10;
    options.cpuMsPerGameMinute = 900;
    const struct {
        std::int64_t frames;
        const char* limit;
    } cases[] = {
        {1, "11"},         // a moment of play: the base and the first thousand frames
        {36'000, "19"},    // ten minutes: 10 s and 9 s
        {150'000, "48"},   // a 41-minute game, past the old fixed 10 s
        {432'000, "118"},  // the longest record the server takes
    };
    for (const auto& c : cases) {
        const VerifierResult result = RunVerifier(options, "{}", c.frames, folder.Path());
        ASSERT_EQ(result.kind, Kind::kVerdict) << result.reason;
        EXPECT_EQ(result.reason, c.limit) << c.frames << " frames";
        EXPECT_EQ(std::to_string(grubtide::server::CpuLimitSeconds(options, c.frames)), c.limit);
    }
}

TEST(VerifierPool, ACrashedCheckIsTriedOnAnotherVerifierThenRefusedSayingItCrashed) {
    const grubtide::testing::TempFolder folder;
    grubtide::server::SqliteStore store((folder.Path() / "runs.db").string());
    ASSERT_EQ(store.CreatePlayer({"ann", "digest", "Ann"}, 1),
              grubtide::server::CreateOutcome::kCreated);
    grubtide::server::RunRow run;
    run.runId = "r1";
    run.playerId = "ann";
    run.board = "endless";
    run.clientKey = "k1";
    run.frames = 600;
    run.record = "{}";
    bool created = false;
    (void)store.AddRun(run, &created);

    // Crashes on its first check, is seen waiting with how that ended, then crashes again.
    const fs::path program = Script(folder.Path(), "crashing", "sleep 1\nkill -SEGV $$");
    VerifierOptions options = Options(program);
    options.scratchRoot = folder.Path() / "scratch";
    options.workers = 2;
    options.maxAttempts = 3;
    options.retryPauseMs = 60'000;  // the same verifier would wait a minute to try again
    options.pollMs = 50;
    options.name = "test";
    const fs::path log = folder.Path() / "errors.log";
    std::FILE* errors = std::fopen(log.c_str(), "w");
    options.errorLog = errors;
    grubtide::server::VerifierPool pool(store, options);
    pool.Start();
    bool sawRetry = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pool.Finished() == 0 && std::chrono::steady_clock::now() < deadline) {
        const auto now = store.FindRun("r1");
        sawRetry = sawRetry || (now && now->attempts >= 1 && now->cause == "crashed" &&
                                now->status != grubtide::server::RunStatus::kRefused);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pool.Stop();
    std::fclose(errors);
    const auto done = store.FindRun("r1");
    ASSERT_TRUE(done);
    EXPECT_TRUE(sawRetry) << "the run never showed it was waiting after a crash";
    EXPECT_EQ(done->status, grubtide::server::RunStatus::kRefused);
    EXPECT_EQ(done->cause, "crashed");
    EXPECT_EQ(done->attempts, 3);
    EXPECT_NE(done->reason.find("crashed 3 times"), std::string::npos) << done->reason;
    EXPECT_EQ(done->reason.find("processor time"), std::string::npos) << done->reason;
    // Both verifiers took a turn: neither waited out its minute's pause to try again.
    std::ifstream in(log);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find("on test/0"), std::string::npos) << lines;
    EXPECT_NE(lines.find("on test/1"), std::string::npos) << lines;
}

}  // namespace
