// The engine's recycled blocks: what is given back is taken again by the next request of its
// size class on the thread, and nothing else mixes with it. (Under AddressSanitizer every block
// goes to the heap instead, so these checks do not apply there.)
#include "engine/core/Recycled.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Sanitizers.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace {

TEST(RecycledTest, AGivenBlockIsTakenAgainBySameSizeOnly) {
#ifdef GRUBTIDE_TEST_ASAN
    GTEST_SKIP() << "blocks go to the heap under AddressSanitizer";
#endif
    void* a = engine::recycled::Take(100);
    void* b = engine::recycled::Take(100);
    ASSERT_NE(a, b);
    engine::recycled::Give(a, 100);
    void* big = engine::recycled::Take(900);  // another class: not a
    EXPECT_NE(big, a);
    EXPECT_EQ(engine::recycled::Take(98), a) << "98 and 100 bytes share a class";
    engine::recycled::Give(b, 100);
    engine::recycled::Give(a, 98);
    engine::recycled::Give(big, 900);
    // A block given back on another thread joins that thread's list and is freed with it;
    // this thread's list does not see it.
    void* c = engine::recycled::Take(64);
    void* spare = engine::recycled::Take(64);
    engine::recycled::Give(spare, 64);
    std::thread([c] { engine::recycled::Give(c, 64); }).join();
    EXPECT_EQ(engine::recycled::Take(64), spare);
    engine::recycled::Give(spare, 64);
    // Huge blocks are plain heap blocks.
    void* huge = engine::recycled::Take(1 << 20);
    engine::recycled::Give(huge, 1 << 20);
}

TEST(RecycledTest, RefsToRecycledObjectsStillReadNull) {
    // A new object may sit in the block of a deleted one; refs to the old one must not see it.
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = (std::filesystem::temp_directory_path() / "grubtide-recycled").string();
    engine::Engine eng(config);
    engine::Ref<engine::GameObject> old = eng.CreateObject("old");
    eng.Destroy(*old);
    eng.Frame(1.0 / 60.0);
    EXPECT_FALSE(old);
    engine::GameObject& fresh = eng.CreateObject("fresh");
    EXPECT_FALSE(old) << "a ref to a deleted object stays null whatever reuses its memory";
    EXPECT_TRUE(engine::Ref<engine::GameObject>(fresh));
    std::filesystem::remove_all(config.prefDir);
}

}  // namespace
