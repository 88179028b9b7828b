// The fixed-tier merge rule of tier 3 (tag "Food3").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food3Controller final : public FixedTierController {
public:
    Food3Controller() : FixedTierController(3) {}
};

}  // namespace grubtide
