// The drop controller on "Capsule": keeps the food queue and its previews, moves the dropper
// toward the first finger every physics step (the step that sees the finger lift too, so a drop
// starts where the finger left), drops the first queued food on release and then blocks
// dropping for 1.5 s. The game's main loop.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UiSystem.h"

namespace engine {
class SpriteRenderer;
}

namespace grubtide {

class AudioManager;
class Bounds;
class DropperLimits;
class PauseMenu;

class FoodDrop : public engine::Component {
public:
    static constexpr double kCoolingSeconds = 1.5;  // scaled time dropping stays shut after a drop

    int listSize = 3;
    float smoothSpeed = 0.1f;
    std::vector<engine::TemplateRef> foodList;
    std::vector<engine::TemplateRef> dropObjects;
    bool canDrop = false;
    engine::Ref<engine::GameObject> currentSecondFood;
    engine::Ref<PauseMenu> pauseMenu;
    engine::Ref<AudioManager> audioManager;

    void OnLoad() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // Drops the first queued food now, if allowed. Called on release of a touch.
    void ButtonClick();
    // Destroys the preview copies that exist.
    void DeleteNextFoods();
    // Removes up to five random foods (objects of the layer "Food").
    void DestroyFoods();
    // Waits 0.1 s of game time, then opens the input gate, and dropping too unless a drop's 1.5 s
    // cooling is still running: dropping then comes back when the cooling ends, never sooner.
    // The caller starts it on its own component, so it ends early if the caller goes away.
    engine::Routine ResumeWait();
    void UnloadUnusedAssets();

    [[nodiscard]] int RandomFoodRange() const { return randomFoodRange_; }
    // The tier unlocks so far (the range and which of tiers 2 to 5 have shown), for a saved run
    // to take away and give back.
    struct Unlocks {
        int range = 1;
        std::array<bool, 4> seen{};  // tiers 2, 3, 4, 5
        bool operator==(const Unlocks&) const = default;
    };
    [[nodiscard]] Unlocks GetUnlocks() const;
    void SetUnlocks(const Unlocks& unlocks);
    // Foods dropped since load (templates copied into play).
    [[nodiscard]] int Drops() const { return drops_; }
    // Whether lifting the finger now would drop: dropping and the input gate open, the game
    // neither paused nor frozen.
    [[nodiscard]] bool ReleaseWouldDrop() const;
    // Scaled seconds left of the cooling that the last drop started (0 once it has run out).
    [[nodiscard]] double CoolingLeft() const;
    [[nodiscard]] engine::GameObject* CurrentFirstFood() const { return currentFirstFood_.Get(); }
    [[nodiscard]] engine::GameObject* CurrentThirdFood() const { return currentThirdFood_.Get(); }

private:
    void AddFoodToList();
    void ShowFoods();
    // Gives the preview area (spawnSecondSprite) the picture of queue entry 1 when it changed,
    // or in any case.
    void ShowNext(bool always);
    void MoveDP();
    [[nodiscard]] bool IsPointerOverUIObject() const;
    [[nodiscard]] bool GateOpen() const;
    [[nodiscard]] bool Paused() const;
    void DropFood(engine::TemplateRef food);
    engine::Routine DelayedAction();
    engine::Routine UnloadResources();

    engine::Vec3 targetPosition_;
    int randomFoodRange_ = 1;
    int drops_ = 0;
    int coolings_ = 0;  // DelayedAction routines running (a fixed-family reopen allows overlap)
    double coolingEndsAt_ = 0.0;  // scaled time the last drop's cooling ends
    bool secondFoodActivate_ = false;
    bool thirdFoodActivate_ = false;
    bool fourthFoodActivate_ = false;
    bool fifthFoodActivate_ = false;
    std::uint64_t unlocksCheckedAt_ = 0;  // Engine::StructureVersion of the last unlock checks
    engine::Ref<engine::GameObject> spawnFirst_;
    engine::Ref<engine::GameObject> spawnSecond_;
    engine::Ref<engine::GameObject> spawnThird_;
    engine::Ref<engine::SpriteRenderer> spawnSecondSprite_;
    engine::TemplateRef shownNext_;  // what the preview area was last given
    engine::Ref<engine::GameObject> currentFirstFood_;
    engine::Ref<engine::GameObject> currentThirdFood_;
    engine::Ref<Bounds> bounds_;
    engine::Ref<DropperLimits> limits_;        // beside it on "Capsule", when the scene has them
    mutable std::vector<engine::UiHit> hits_;  // reused by the pointer test
    // The pointer test's answer within one physics step (the touch stays put during it).
    enum class StepHits : std::uint8_t { Off, Unknown, Clear, OverButton };
    mutable StepHits stepHits_ = StepHits::Off;
};

}  // namespace grubtide
