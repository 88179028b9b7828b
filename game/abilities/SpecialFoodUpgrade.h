// The special upgrade ability. One class in two roles:
//   - the charge holder on "SpecialUpgradeManager": merges add 10 to currentUpgradeScore; every
//     frame it shows the charge on "UpgradeBar" and caps it at 400; its button "UpgradeButton"
//     calls OnSliderFull, which at a full charge writes the special item template into entry 1
//     of the drop queue;
//   - the special item in play, on that template: its first contact with a food (layer "Food")
//     replaces that food. A food of tier n (1..10) becomes upgradeArray[n - 1], placed at the
//     contact point and grown in from 0.1 scale over 0.3 s; a tier-11 food just goes. The item
//     then vanishes in a poof. Contacts of one physics step may replace several different
//     foods; contacts of later steps do nothing. A food is never replaced twice, nor one that a
//     merge has taken. No score, no charge.
// Only the charge holder drives the bar and the button's look. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace grubtide {

class AudioManager;
class Bounds;
class FoodDrop;

class SpecialFoodUpgrade : public engine::Component {
public:
    static constexpr float kMaxUpgradeScore = 400.0f;
    static constexpr float kGrowSeconds = 0.3f;

    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<Bounds> bounds;
    engine::TemplateRef specialUpgrade;
    engine::Ref<engine::Button> upgradeButton;
    engine::Ref<engine::Image> image;
    float maxUpgradeScore = kMaxUpgradeScore;
    float currentUpgradeScore = 0.0f;
    engine::TemplateRef poof;

    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnContact(const engine::Contact& contact) override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // The button's handler, on the charge holder. Fires at a full charge; every press blocks
    // dropping and the input gate for 0.1 s of game time.
    void OnSliderFull();

    // True on the scene's "SpecialUpgradeManager"; false on an item copy.
    [[nodiscard]] bool IsChargeHolder() const;
    [[nodiscard]] bool UsedUp() const { return usedUp_; }

private:
    engine::Ref<AudioManager> audioManager_;
    std::vector<engine::TemplateRef> upgradeArray_;
    bool usedUp_ = false;  // a food was replaced in this step or earlier
    bool spent_ = false;   // a later step has begun: contacts no longer count
};

}  // namespace grubtide
