// The fixed-tier merge rule of tier 9 (tag "Food9").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food9Controller final : public FixedTierController {
public:
    Food9Controller() : FixedTierController(9) {}
};

}  // namespace grubtide
