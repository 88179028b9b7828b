// The special upgrade ability: merges charge it; a full bar arms its button.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class SpecialFoodUpgrade : public engine::Component {
public:
    float currentUpgradeScore = 0.0f;

    void Reflect(engine::Fields& f) override {
        f.Field("currentUpgradeScore", currentUpgradeScore);
    }
};

}  // namespace grubtide
