// A play scene of the shipped content, loaded headless, with helpers to place foods, touch the
// screen and run frames.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/TempDir.h"
#include "engine/content/Content.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/runner/InputScript.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/SceneContract.h"

namespace gametest {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        prefDir = base::MakeTempDir("game").string();
        MakeEngine();
    }
    // A new start of the app: a fresh engine on the same preference folder.
    void Restart() {
        eng.reset();
        MakeEngine();
    }
    void MakeEngine() {
        engine::EngineConfig config;
        config.app = grubtide::GameIdentity();
        config.prefDir = prefDir;
        config.seed = 1;
        eng = std::make_unique<engine::Engine>(config);
        grubtide::RegisterGameComponents(eng->Registry());
        std::string error;
        auto content = engine::Content::Load(GRUBTIDE_SOURCE_CONTENT_DIR, eng->Registry(), &error);
        ASSERT_NE(content, nullptr) << error;
        eng->SetContent(std::move(content));
    }
    void TearDown() override {
        eng.reset();
        std::filesystem::remove_all(prefDir);
    }

    void Load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(eng->LoadSceneNow(scene, &error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            eng->Frame(1.0 / 60.0);
        }
    }
    // Runs frames until one with a physics step has run (the current frame may have none).
    void FramesUntilStep() {
        for (int i = 0; i < 3; ++i) {
            Frames(1);
        }
    }
    engine::GameObject* Spawn(const std::string& templ, float x, float y) {
        return eng->Instantiate(templ, {x, y, 0.0f});
    }
    template <class T>
    T* Get(std::string_view objectName) {
        engine::GameObject* o = eng->Find(objectName);
        return o != nullptr ? o->GetComponent<T>() : nullptr;
    }
    // Runs a script whose frame numbers count from now, through the headless platform, for
    // `frames` frames; `each` runs after every frame and ends the run early when it says so.
    template <class F>
    void RunScript(const std::string& lines, int frames, F each) {
        const int now = static_cast<int>(eng->GetTime().FrameCount());
        std::string text;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            text +=
                std::to_string(now + std::stoi(line.substr(0, space))) + line.substr(space) + "\n";
        }
        std::string error;
        auto script = engine::InputScript::Parse(text, &error);
        ASSERT_TRUE(script.has_value()) << error;
        engine::HeadlessPlatform platform(*script);
        for (int i = 0; i < frames; ++i) {
            (void)platform.PollEvents(*eng);
            eng->Frame(engine::HeadlessPlatform::kFrameTime);
            if (each()) {
                break;
            }
        }
    }
    void RunScript(const std::string& lines, int frames) {
        RunScript(lines, frames, [] { return false; });
    }
    // Screen coordinates (origin top left) of a world point.
    static engine::Vec2 Screen(float worldX, float worldY) {
        return {worldX, engine::kFieldHeight - worldY};
    }
    int CountNamed(const std::string& name) const {
        int n = 0;
        for (auto& o : eng->Objects()) {
            n += (o->name == name && !o->IsDestroying()) ? 1 : 0;
        }
        return n;
    }
    int CountTagged(std::string_view tag) const {
        return static_cast<int>(eng->FindAllWithTag(tag).size());
    }
    // A drop as a player makes it: the finger held at screen x until the dropper has followed,
    // then lifted. Returns the dropper's x at the release and the food it dropped (none if it
    // dropped nothing).
    struct Dropped {
        float dropperX = 0.0f;
        engine::Ref<engine::GameObject> food;
    };
    Dropped DropWithFingerAt(float x, int holdFrames = 90) {
        engine::GameObject* capsule = eng->Find(grubtide::Objects::kCapsule);
        std::vector<engine::GameObject*> before = eng->FindAllInLayer(eng->NameToLayer("Food"));
        eng->GetInput().PointerDown(0, {x, 900.0f});
        Frames(holdFrames);
        Dropped d;
        d.dropperX = capsule->GetTransform().Position().x;
        eng->GetInput().PointerUp(0);
        Frames(3);
        for (engine::GameObject* o : eng->FindAllInLayer(eng->NameToLayer("Food"))) {
            auto* body = o->GetComponent<engine::Rigidbody2D>();
            if (body != nullptr && body->Simulated() &&
                std::find(before.begin(), before.end(), o) == before.end()) {
                d.food = o;
            }
        }
        return d;
    }

    std::string prefDir;
    std::unique_ptr<engine::Engine> eng;
};

}  // namespace gametest
