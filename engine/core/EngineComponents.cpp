/*
 * Fills the given registry with the engine's own component types, pairing each C++ class with the
 * string content uses to name it. Registration is explicit: a new component class can be compiled
 * and used from code, yet content can't name it through this function until it has a line here.
 */
#include "engine/anim/AnimClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Lifetime.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PlatformEffector2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

// Every engine component that content may name. Each subsystem adds its own here.
void RegisterEngineComponents(ComponentRegistry& registry) {
    // physics
    registry.Register<Rigidbody2D>("Rigidbody2D");
    // The string is written out separately from the class, so the compiler doesn't tie the two
    // together. Renaming a class leaves content working as long as its string stays; changing a
    // string breaks content that still uses the old one.
    registry.Register<CircleCollider2D>("CircleCollider2D");
    registry.Register<BoxCollider2D>("BoxCollider2D");
    registry.Register<PolygonCollider2D>("PolygonCollider2D");
    registry.Register<EdgeCollider2D>("EdgeCollider2D");
    registry.Register<PlatformEffector2D>("PlatformEffector2D");
    // drawing
    registry.Register<Camera>("Camera");
    registry.Register<SpriteRenderer>("SpriteRenderer");
    registry.Register<LineRenderer>("LineRenderer");
    // user interface
    registry.Register<Button>("Button");
    registry.Register<Canvas>("Canvas");
    registry.Register<EventSystem>("EventSystem");
    registry.Register<Image>("Image");
    registry.Register<InputField>("InputField");
    registry.Register<Panel>("Panel");
    registry.Register<Slider>("Slider");
    registry.Register<Text>("Text");
    // animation
    registry.Register<Animator>("Animator");
    // Type and string must be paired by hand: swapping the strings of two lines would still
    // compile, and content would then get the wrong component.
    registry.Register<AnimClip>("AnimClip");
    registry.Register<Lifetime>("Lifetime");
    // sound
    registry.Register<AudioSource>("AudioSource");
}

}  // namespace engine
