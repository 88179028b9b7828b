// The bomb ability: merges charge it; a full bar arms its button.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class Bomb_Controller : public engine::Component {
public:
    float currentTntScore = 0.0f;
    bool canDetect = false;

    void Reflect(engine::Fields& f) override { f.Field("currentTntScore", currentTntScore); }
};

}  // namespace grubtide
