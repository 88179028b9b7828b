#include "engine/AudioSource.h"
#include "engine/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"

namespace engine {

// Every engine component that content may name. Each subsystem adds its own here.
void RegisterEngineComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>("AudioSource");
    registry.Register<Button>("Button");
    registry.Register<InputField>("InputField");
}

}  // namespace engine
