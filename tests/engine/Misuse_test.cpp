// Misusing the engine stops the program with a message that names the misuse, in every build
// (base/Check.h): CI builds Release, where an assert would never fire. One case per check that a
// caller can reach.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Ref.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics.h"

namespace {

// Runs engine misuses as death tests and matches what the dying process prints, then makes the
// nearest legal calls to show that they go through. The first test walks a table of callbacks,
// each with the regular expression its message must match; a callback gets the fixture's engine
// but runs in a child process, so what it does never reaches the parent's engine or the next case.
// The second test runs in the ordinary process, at the permitted end of the layer range and with a
// reference whose object is alive.
class MisuseDeathTest : public enginetest::EngineTest {
protected:
    // The threadsafe style starts the test binary afresh for the child instead of only forking, so
    // locks held by other threads of the parent cannot hang it.
    MisuseDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MisuseDeathTest, EachMisuseAbortsWithItsMessage) {
    struct Case {
        const char* what;
        std::function<void(engine::Engine&)> misuse;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a layer past 31", [](engine::Engine& e) { e.CreateObject("o").SetLayer(32); },
         "check failed: .*a layer is 0\\.\\.31"},
        {"a negative layer", [](engine::Engine& e) { e.CreateObject("o").SetLayer(-1); },
         "a layer is 0\\.\\.31"},
        {"a component name twice",
         [](engine::Engine& e) {
             e.Registry().Register("Twice", [] { return std::unique_ptr<engine::Component>(); });
             e.Registry().Register("Twice", [] { return std::unique_ptr<engine::Component>(); });
         },
         "a component name is registered once"},
        {"a null component",
         [](engine::Engine& e) { e.CreateObject("o").AddComponent(nullptr); },
         "AddComponent needs a component"},
        {"a Ref to a destroyed object",
         [](engine::Engine& e) {
             // The reference is taken while the object lives, and a frame runs between Destroy and
             // the read, so the read comes once the object is gone.
             engine::Ref<engine::GameObject> gone = &e.CreateObject("gone");
             e.Destroy(*gone);
             e.Frame(1.0 / 60.0);
             (void)gone->name;
         },
         "Ref used after its object was destroyed"},
        {"a layer pair past 31",
         [](engine::Engine& e) { e.GetPhysics().SetLayersCollide(0, 40, false); },
         "layers are 0\\.\\.31"},
        {"colliders that were never loaded",
         [](engine::Engine& e) {
             engine::CircleCollider2D a;
             engine::CircleCollider2D b;
             e.GetPhysics().IgnoreCollision(a, b);
         },
         "colliders must be loaded first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.misuse(*eng), c.message);
    }
}

TEST_F(MisuseDeathTest, CorrectUseNextToEachCheckRunsOn) {
    engine::GameObject& o = eng->CreateObject("o");
    o.SetLayer(31);
    EXPECT_EQ(o.Layer(), 31);
    // The pair is set as (0, 31) and read back as (31, 0), so the setting has to hold in both
    // orders.
    eng->GetPhysics().SetLayersCollide(0, 31, false);
    EXPECT_FALSE(eng->GetPhysics().LayersCollide(31, 0));
    engine::Ref<engine::GameObject> alive = &o;
    EXPECT_EQ(alive->name, "o");
}

}  // namespace
