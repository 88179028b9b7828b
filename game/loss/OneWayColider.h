// The lid above the container: a trigger volume every dropped food falls through. A food that
// leaves it downwards loses its FoodHeightMarker (it has settled); any collider that stays in it
// for requiredTime (1 s of physics time, per collider, never summed) ends the game through the
// lose boundary and switches the animator's "Height Limit" bool on.
//
// Timers are keyed by the collider's id, which the engine never reuses, and dropped when the
// collider leaves or is destroyed, so a new food never inherits an old one's time. The lid
// itself is only a trigger: foods pass it without any one-way collision trickery.
//
// Continuing a game that the lid ended (Bounds::Resume calls ClearForContinue) removes the foods
// inside the volume and starts the timers again from 0; otherwise the food that ended the game
// would end it again in the next step. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Animator;
class BoxCollider2D;
class Collider2D;
class SpriteRenderer;
}  // namespace engine

namespace grubtide {

class Bounds;

class OneWayColider : public engine::Component {
public:
    struct Timer {
        std::uint64_t colliderId = 0;              // Collider2D::ColliderId()
        engine::Ref<engine::Collider2D> collider;  // reads null once the collider is gone
        float seconds = 0.0f;                      // physics time spent inside without leaving
    };

    engine::Ref<engine::Collider2D> platformCollider;    // on wake: the first collider here
    engine::Ref<engine::SpriteRenderer> spriteRenderer;  // on wake: made fully transparent
    engine::Ref<engine::BoxCollider2D> visualTrigger;    // on wake: the first box collider here
    engine::Ref<engine::Animator> animator;              // scene value; bool "Height Limit"
    // One per collider inside: a handful, kept in a flat list that keeps its room between
    // foods, so timing a food allocates nothing.
    std::vector<Timer> colliderTimers;
    engine::Ref<Bounds> bounds;  // on wake: the Bounds of the object "Bounds"

    void OnLoad() override;
    void OnPhysicsStep() override;
    void OnContact(const engine::Contact& contact) override;
    void OnTriggerEnter(engine::Collider2D& other) override;
    void OnTriggerStay(engine::Collider2D& other) override;
    void OnTriggerExit(engine::Collider2D& other) override;
    void Reflect(engine::Fields& f) override;

    // Switches the lose animation on, ends the game and logs "Game over - Height limit ".
    void GameOver();
    // After GameOver, when the player continues: destroys every food inside the volume (at the
    // end of the frame) and clears the timers. Does nothing if this lid did not end the game.
    void ClearForContinue();

    [[nodiscard]] float RequiredTime() const { return requiredTime_; }
    // The time a collider has spent inside, or none when it has no timer.
    [[nodiscard]] const Timer* TimerOf(const engine::Collider2D& collider) const;

private:
    float requiredTime_ = 1.0f;  // fixed: the scene cannot change it
    // The colliders inside the volume now (entered, not left); seconds unused. Unlike the timers
    // it also holds a collider that entered in the step that ended the game.
    std::vector<Timer> inside_;
    bool endedGame_ = false;  // GameOver ran and no continue has cleared the volume since
};

}  // namespace grubtide
