// What the engine knows of a loaded scene. Objects keep a shared_ptr to their scene's info, so
// a component can tell which scene it was loaded in even after that scene unloaded.
#pragma once

#include <string>

namespace engine {

struct SceneInfo {
    std::string name;
    int buildIndex = -1;  // -1 for scenes not in the build list (the keep-across-loads scene)
    bool loaded = false;  // false once the scene has unloaded
    int handle = 0;       // unique per load
};

// Name of the scene that holds objects kept across scene loads.
inline constexpr const char* kKeptSceneName = "DontDestroyOnLoad";

}  // namespace engine
