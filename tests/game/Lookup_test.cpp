// A lookup by name that keeps its answer: always FindComponent's answer, as objects and
// components come, go and switch, one step after another in a single engine.
#include "game/Lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"

namespace {

// Walks one engine through a table of changes to objects named "Capsule" and asks the same lookup
// after each. The steps build on one another through the shared pointers, so their order matters.
TEST(FoundByNameTest, AnswersAsFindComponentWouldAsTheTreeChanges) {
    engine::Log::SetStderr(false);
    const base::TempDir dir("lookup");
    engine::EngineConfig config;
    config.prefDir = dir.Path().string();
    engine::Engine e(config);
    // One lookup serves the whole table, so an answer kept from an earlier step and gone stale
    // shows up as a failure.
    const grubtide::FoundByName<engine::Camera> kept("Capsule");
    engine::GameObject* first = nullptr;
    engine::GameObject* second = nullptr;
    engine::Camera* secondCamera = nullptr;
    // The expected answer is a function because the pointers it reads are still null when the
    // table is built; it must run after act.
    struct Step {
        std::string what;
        std::function<void()> act;
        std::function<engine::Camera*()> want;
    };
    const Step steps[] = {
        {"nothing of that name", [] {}, [] { return nullptr; }},
        {"an object of that name, without the component",
         [&] { first = &e.CreateObject("Capsule"); }, [] { return nullptr; }},
        {"the component added", [&] { first->AddComponent<engine::Camera>(); },
         [&] { return first->GetComponent<engine::Camera>(); }},
        {"the object switched off", [&] { first->SetActive(false); }, [] { return nullptr; }},
        {"a second object of that name",
         [&] {
             second = &e.CreateObject("Capsule");
             secondCamera = second->AddComponent<engine::Camera>();
         },
         [&] { return secondCamera; }},
        {"the first back on: it comes first", [&] { first->SetActive(true); },
         [&] { return first->GetComponent<engine::Camera>(); }},
        {"the first deleted",
         [&] {
             // The frame lets the deletion go through before the lookup is asked; no later step
             // touches the first object.
             e.Destroy(*first);
             e.Frame(1.0 / 60.0);
         },
         [&] { return secondCamera; }},
        {"the component removed", [&] { second->RemoveComponent(*secondCamera); },
         [] { return nullptr; }},
    };
    for (const Step& step : steps) {
        step.act();
        // Checked against the answer written in the table, then against a fresh search. The second
        // Get starts from what the first one just kept, so both finding and reusing are covered.
        EXPECT_EQ(kept.Get(e), step.want()) << step.what;
        EXPECT_EQ(kept.Get(e), grubtide::FindComponent<engine::Camera>(e, "Capsule")) << step.what;
    }
}

}  // namespace
