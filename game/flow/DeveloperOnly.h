// Hides its object unless the run has the developer tools on: controls for trying the services
// (the menu's test panel with "Post 100" and the banner buttons) that no player should meet.
// The tools are on with the command line's --developer or the setting GRUBTIDE_DEVELOPER=1
// (DeveloperTools, a service of the run the app hands in). Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

// Whether this run shows the developer tools; a service of the run (Engine::SetService).
struct DeveloperTools {
    bool on = false;
    // The run's choice; off when the app set none.
    [[nodiscard]] static bool On(const engine::Engine& engine);
};

class DeveloperOnly : public engine::Component {
public:
    void OnLoad() override;
};

}  // namespace grubtide
