// The fixed-tier merge rule of tier 2 (tag "Food2").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food2Controller final : public FixedTierController {
public:
    Food2Controller() : FixedTierController(2) {}
};

}  // namespace grubtide
