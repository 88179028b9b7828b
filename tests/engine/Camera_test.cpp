// The main camera: which camera Camera::Main finds as cameras come, go, switch and change tags,
// one step after another in a single engine.
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineFixture.h"

namespace {

using CameraMainTest = enginetest::EngineTest;

// The steps build on each other: each starts from what the earlier ones left, so moving or
// removing one changes what the later ones expect. Together they show the rule: an enabled camera
// on an active object tagged "MainCamera" wins; without one, the camera on the object created
// first.
TEST_F(CameraMainTest, FollowsCamerasAsTheyComeGoSwitchAndChangeTags) {
    engine::Engine& e = *eng;
    engine::GameObject& older = e.CreateObject("Older");  // gets its camera last
    engine::GameObject& plain = e.CreateObject("Plain");
    engine::GameObject& tagged = e.CreateObject("Tagged");
    // Filled in by the steps. The lambdas capture these variables by reference and so see the
    // pointers set later.
    engine::Camera* plainCamera = nullptr;
    engine::Camera* taggedCamera = nullptr;
    engine::Camera* olderCamera = nullptr;
    // want is a function and not a pointer because most cameras do not exist yet when the table is
    // built.
    struct Step {
        std::string what;
        std::function<void()> act;
        std::function<engine::Camera*()> want;
    };
    // Removal and destruction take effect at the end of the frame. A removed camera is passed over
    // at once, but the camera of a destroyed object is still found until then. No step reads
    // plainCamera after the frame that deletes it.
    const Step steps[] = {
        {"no camera yet", [] {}, [] { return nullptr; }},
        {"an untagged camera", [&] { plainCamera = plain.AddComponent<engine::Camera>(); },
         [&] { return plainCamera; }},
        {"a camera on an object tagged later",
         [&] { taggedCamera = tagged.AddComponent<engine::Camera>(); },
         [&] { return plainCamera; }},
        {"the tag set after the camera", [&] { tagged.tag = "MainCamera"; },
         [&] { return taggedCamera; }},
        {"the tagged camera switched off", [&] { taggedCamera->SetEnabled(false); },
         [&] { return plainCamera; }},
        {"a camera added to an older object comes first",
         [&] { olderCamera = older.AddComponent<engine::Camera>(); }, [&] { return olderCamera; }},
        {"its object switched off", [&] { older.SetActive(false); }, [&] { return plainCamera; }},
        {"the tagged camera back on", [&] { taggedCamera->SetEnabled(true); },
         [&] { return taggedCamera; }},
        {"the tag taken away", [&] { tagged.tag = "Untagged"; }, [&] { return plainCamera; }},
        {"the untagged camera removed", [&] { plain.RemoveComponent(*plainCamera); },
         [&] { return taggedCamera; }},
        {"a frame deletes it", [&] { Frames(1); }, [&] { return taggedCamera; }},
        {"the last camera's object destroyed: found until the frame ends",
         [&] { e.Destroy(tagged); }, [&] { return taggedCamera; }},
        {"the frame ends", [&] { Frames(1); }, [] { return nullptr; }},
        {"the older object back on", [&] { older.SetActive(true); }, [&] { return olderCamera; }},
    };
    for (const Step& step : steps) {
        // The change comes first, since want may return a pointer that this very step sets.
        step.act();
        EXPECT_EQ(engine::Camera::Main(e), step.want()) << step.what;
    }
}

}  // namespace
