// The fixed-tier merge rule behind the components "Food2Controller" .. "Food10Controller"
// (game/GameComponents.cpp registers one name per tier). Bound to one tier N, it merges two
// tier-N foods into the next tier's template at once, scoring 10 x N, with no sound, effect,
// growth or charges. Tiers 2 to 5 also re-open dropping at their first contact.
#pragma once

#include "engine/core/Fields.h"
#include "game/drop/MergeRule.h"

namespace grubtide {

class FoodDetection;
class FoodDrop;
class Score;

class FixedTierController : public MergeRule {
public:
    explicit FixedTierController(int tier) : tier_(tier) {}

    engine::TemplateRef blueprint;
    engine::Ref<FoodDetection> foodDetection;
    engine::Ref<FoodDrop> foodDrop;
    bool firstContact = false;

    void OnStart() override;
    void OnContact(const engine::Contact& contact) override;
    void Reflect(engine::Fields& f) override;

    [[nodiscard]] int Tier() const { return tier_; }

private:
    int tier_;
    engine::Ref<Score> score_;
};

}  // namespace grubtide
