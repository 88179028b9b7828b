// The engine's sandbox sample, played headless twice from one seed, gives byte-identical dumps,
// and the dump's hash matches the one recorded when the physics was last changed on purpose.
// A changed hash means the simulation changed: check why before updating kGoldenHash.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "engine/runner/Runner.h"

namespace {

std::string RunSandbox(const std::string& dir, const std::string& tag) {
    const std::string dump = dir + "/" + tag + ".json";
    const std::vector<std::string> args = {"--headless",
                                           "--scene",
                                           "Sandbox",
                                           "--frames",
                                           "240",
                                           "--seed",
                                           "7",
                                           "--dump",
                                           dump,
                                           "--pref-dir",
                                           dir + "/" + tag,
                                           "--content",
                                           GRUBTIDE_SANDBOX_CONTENT_DIR};
    engine::RunnerSetup setup;
    const engine::RunResult result = engine::Run(args, setup);
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

TEST(DeterminismTest, SandboxRunsAreByteIdenticalAndMatchTheGoldenHash) {
    engine::Log::SetStderr(false);
    const std::string dir = enginetest::TempDir("determinism");
    const std::string first = RunSandbox(dir, "a");
    const std::string second = RunSandbox(dir, "b");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // Bodies came to rest inside the container rather than falling through the ground.
    EXPECT_EQ(first.find("\"y\": -"), std::string::npos);
    constexpr std::uint64_t kGoldenHash = 16671951988151346109ULL;
    EXPECT_EQ(Fnv1a(first), kGoldenHash) << std::hex << Fnv1a(first);
    std::filesystem::remove_all(dir);
}

}  // namespace
