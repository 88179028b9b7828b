/*
 * Fills the given registry with the engine's audio, UI and 2D physics components, pairing each C++
 * type with the text name that content uses for it.
 */
#include "engine/AudioSource.h"
#include "engine/ComponentRegistry.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PlatformEffector2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"

namespace engine {

// Every engine component that content may name. Each subsystem adds its own here.
void RegisterEngineComponents(ComponentRegistry& registry) {
    // The string is separate from the class name: when a class is renamed, keep its string, or
    // content written with the old one no longer matches.
    registry.Register<AudioSource>("AudioSource");
    registry.Register<Button>("Button");
    registry.Register<InputField>("InputField");
    registry.Register<Rigidbody2D>("Rigidbody2D");
    registry.Register<CircleCollider2D>("CircleCollider2D");
    registry.Register<BoxCollider2D>("BoxCollider2D");
    registry.Register<PolygonCollider2D>("PolygonCollider2D");
    registry.Register<EdgeCollider2D>("EdgeCollider2D");
    registry.Register<PlatformEffector2D>("PlatformEffector2D");
}

}  // namespace engine
