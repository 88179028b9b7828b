// The general merge rule, for a food of any tier: two touching foods of one tier become one food
// of the next tier at the contact point. The new food grows in from 0.1 scale; the merge scores
// food_ScoreValue, plays "munch", shows the merge effect and adds 10 to each ability charge.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "game/drop/MergeRule.h"

namespace grubtide {

class AudioManager;
class Bomb_Controller;
class FoodDetection;
class FoodDrop;
class RandomAbility;
class Score;
class SpecialFoodUpgrade;

class Food1Controller : public MergeRule {
public:
    engine::TemplateRef animBlueprint;
    engine::Ref<AudioManager> audioManager;

    void OnStart() override;
    void OnContact(const engine::Contact& contact) override;
    void Reflect(engine::Fields& f) override;

    void AddScore();
    void AddtntScore();
    void AddUpgradeScore();
    void AddRandomScore();

    [[nodiscard]] bool IsMerged() const { return isMerged_; }

    // Grows food from its current scale to realScale over duration seconds of game time, one
    // step a frame; stops as soon as the food is gone or on its way out. Merges and the special
    // item's replacements both grow their new food in with it.
    static engine::Routine WaitForScale(engine::Ref<engine::GameObject> food,
                                        engine::Vec3 realScale, float duration);
    [[nodiscard]] bool FirstContact() const { return firstContact_; }
    // What a merge by this food scores, and the counter it adds to (null before start).
    [[nodiscard]] int ScoreValue() const { return food_ScoreValue_; }
    [[nodiscard]] Score* ScoreTarget() const { return score_.Get(); }

private:
    engine::Ref<Bomb_Controller> bomb_Controller_;
    engine::Ref<SpecialFoodUpgrade> specialFoodUpgrade_;
    engine::Ref<RandomAbility> randomAbility_;
    engine::TemplateRef blueprint_;
    bool firstContact_ = false;
    engine::Ref<FoodDetection> foodDetection_;
    engine::Ref<FoodDrop> foodDrop_;
    int food_ScoreValue_ = 0;
    engine::Ref<Score> score_;
    bool isMerged_ = false;
};

}  // namespace grubtide
