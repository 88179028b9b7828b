// The random-clear ability: merges charge it; a full bar arms its button.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class RandomAbility : public engine::Component {
public:
    float currentRandomScore = 0.0f;

    void Reflect(engine::Fields& f) override { f.Field("currentRandomScore", currentRandomScore); }
};

}  // namespace grubtide
