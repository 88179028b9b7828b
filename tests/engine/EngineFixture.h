// Shared helpers for engine tests: an engine with a private preference folder and a probe
// component that records its lifecycle calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace enginetest {

// A fresh, empty folder (base::MakeTempDir); the caller removes it.
inline std::string TempDir(const std::string& tag) {
    return base::MakeTempDir(tag).string();
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        engine::Log::SetStderr(false);
        prefDir = TempDir("engine");
        engine::EngineConfig config;
        config.prefDir = prefDir;
        eng = std::make_unique<engine::Engine>(config);
    }
    ~EngineTest() override {
        eng.reset();
        std::filesystem::remove_all(prefDir);
    }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            eng->Frame(dt);
        }
    }

    std::string prefDir;
    std::vector<std::string> journal;  // outlives the engine: Probe writes to it on teardown
    std::unique_ptr<engine::Engine> eng;
};

// Records every hook as "<name>.<Hook>" into a shared journal.
class Probe : public engine::Component {
public:
    Probe(std::vector<std::string>* journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    void OnLoad() override { Note("OnLoad"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnStart() override { Note("OnStart"); }
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
    void OnFrame() override { Note("OnFrame"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnQuit() override { Note("OnQuit"); }
    void OnAway(bool away) override { Note(away ? "OnAway(true)" : "OnAway(false)"); }

    std::function<void()> onFrame;

private:
    void Note(const char* hook) {
        journal_->push_back(name_ + "." + hook);
        if (std::string(hook) == "OnFrame" && onFrame) {
            onFrame();
        }
    }
    std::vector<std::string>* journal_;
    std::string name_;
};

}  // namespace enginetest
