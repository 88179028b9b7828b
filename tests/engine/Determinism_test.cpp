// The engine's sandbox sample, played headless twice from one seed, gives byte-identical dumps,
// and the dump's hash matches the one recorded when the physics was last changed on purpose.
// A changed hash means the simulation changed: check why before updating kGoldenHash.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "base/Checksum.h"
#include "engine/runner/Runner.h"

namespace {

std::string RunSandbox(const std::string& dir, const std::string& tag) {
    const std::string dump = dir + "/" + tag + ".json";
    engine::RunnerOptions options;
    options.headless = true;
    options.scene = "Sandbox";
    options.frames = 240;
    options.seed = 7;
    options.dumpPath = dump;
    options.prefDir = dir + "/" + tag;
    options.contentDir = GRUBTIDE_SANDBOX_CONTENT_DIR;
    engine::RunnerSetup setup;
    const engine::RunResult result = engine::Run(options, setup);
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
    // FNV-1a 64 of the dump. Last changed when Box2D's sinf and cosf became base/DetMath's
    // (correctly rounded, the same in the browser build) instead of the C library's.
    constexpr std::uint64_t kGoldenHash = 0x5ffa3d77664c3f9dULL;
    EXPECT_EQ(base::Fnv1a64(first), kGoldenHash) << std::hex << base::Fnv1a64(first);
    std::filesystem::remove_all(dir);
}

}  // namespace
