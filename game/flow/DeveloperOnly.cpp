/*
 * Switches its object off on load unless the run's DeveloperTools service exists and is on; a
 * missing service counts as off.
 */
#include "game/flow/DeveloperOnly.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace grubtide {

bool DeveloperTools::On(const engine::Engine& engine) {
    const DeveloperTools* tools = engine.GetService<DeveloperTools>();
    return tools != nullptr && tools->on;
}

void DeveloperOnly::OnLoad() {
    if (!DeveloperTools::On(GetEngine())) {
        GetGameObject().SetActive(false);
    }
}

}  // namespace grubtide
