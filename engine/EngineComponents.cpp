#include "engine/ComponentRegistry.h"

namespace engine {

// Every engine component that content may name. Each subsystem adds its own here.
void RegisterEngineComponents(ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace engine
