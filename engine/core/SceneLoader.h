// Scene loads of one Engine: a requested load completes at the end of the frame (step 8 of
// Engine::Frame), a synchronous one at once (start-up and tests). The scene is built from the
// content first, all objects created and bound, and only a complete build replaces the scene:
// everything not kept across loads is destroyed, then the new objects' load hooks run in file
// order. A build that fails logs an error and leaves the old scene as it was. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Engine;
class GameObject;

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine) : engine_(engine) {}

    // Asks for a load at the end of this frame. Bad names log an error and return null. A load
    // requested while another is pending replaces it (the earlier operation reads as done).
    AsyncOp Request(std::string_view name);
    AsyncOp Request(int buildIndex);
    // Loads now. False with a message (also logged) on failure.
    bool LoadNow(std::string_view name, std::string* error);
    // Completes the pending request, if any, unless the gate holds it (Engine::SetSceneLoadGate).
    void ApplyPending();
    void SetGate(std::function<bool()> ready) { gate_ = std::move(ready); }

private:
    struct Pending {
        std::string name;
        AsyncOp op;
    };

    bool Build(std::string_view name, std::vector<std::unique_ptr<GameObject>>& out,
               std::string* error);

    Engine& engine_;
    std::unique_ptr<Pending> pending_;
    std::function<bool()> gate_;
};

}  // namespace engine
