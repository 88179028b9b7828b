// The bomb ability. One class in two roles:
//   - the charge holder on "BombManager": merges add 10 to currentTntScore; every frame it shows
//     the charge on "Bar" and caps it at 600; its button "TNTButton" calls OnSliderFull, which
//     at a full charge writes the bomb template into entry 1 of the drop queue;
//   - the bomb in play, on the bomb template: once FoodDetection arms it (canDetect), each frame
//     it blasts the foods within radius, at most four in its life, each scoring its value; on its
//     first contact with layer 6 or 9 (walls, floor) it explodes and is removed. A bomb that
//     comes to rest elsewhere (on the pile, out of every reach) explodes the same way once it
//     has lain still for kRestSeconds of game time, so it never stays as a dud.
// Only the charge holder drives the bar and the button's look. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/physics/Physics.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace grubtide {

class AudioManager;
class Bounds;
class FoodDrop;
class Score;

class Bomb_Controller : public engine::Component {
public:
    static constexpr float kMaxTntScore = 600.0f;
    static constexpr int kMaxBlasted = 4;
    static constexpr float kRestSpeed = 20.0f;   // world units per second: below it, at rest
    static constexpr double kRestSeconds = 2.0;  // scaled seconds at rest before it goes off

    float currentTntScore = 0.0f;
    float maxTntScore = kMaxTntScore;
    engine::Ref<engine::Image> bar;
    // Set by the container top's FoodDetection when this bomb enters it: the bomb is armed.
    bool canDetect = false;
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<Bounds> bounds;
    engine::TemplateRef explodeAnim;
    engine::TemplateRef bomb;
    engine::Ref<engine::Button> bombButton;
    engine::Ref<AudioManager> audioManager;
    engine::TemplateRef poof;

    void OnStart() override;
    void OnFrame() override;
    void OnContact(const engine::Contact& contact) override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // The button's handler, on the charge holder. Fires at a full charge; every press blocks
    // dropping and the input gate for 0.1 s of game time.
    void OnSliderFull();

    // True on the scene's "BombManager"; false on a bomb copy.
    [[nodiscard]] bool IsChargeHolder() const;
    [[nodiscard]] int FoodCounter() const { return foodCounter_; }
    // A bomb in play brought back from a saved run keeps what it has blasted so far.
    void SetFoodCounter(int count) { foodCounter_ = count; }
    [[nodiscard]] float Radius() const { return radius_; }

private:
    void BlastStep();
    // A landed bomb in play that has rested kRestSeconds explodes as on the floor.
    void RestStep();
    void Explode();
    [[nodiscard]] bool AlreadyBlasted(int objectId) const;

    std::vector<engine::RaycastHit2D> hits_;  // reused every blast step
    float radius_ = 150.0f;                   // world units around the bomb
    int foodCounter_ = 0;
    std::vector<int> foodLayer_;  // layer numbers the blast finds
    bool firstContact_ = false;
    bool exploded_ = false;
    double restingFor_ = 0.0;           // scaled seconds at rest since it last moved
    engine::Ref<Score> score_;          // for foods of the fixed-tier family
    std::vector<int> blastedThisStep_;  // object ids, at most kMaxBlasted
};

}  // namespace grubtide
