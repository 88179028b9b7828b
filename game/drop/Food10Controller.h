// The fixed-tier merge rule of tier 10 (tag "Food10").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food10Controller final : public FixedTierController {
public:
    Food10Controller() : FixedTierController(10) {}
};

}  // namespace grubtide
