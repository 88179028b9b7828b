// The fixed-tier merge rule of tier 8 (tag "Food8").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food8Controller final : public FixedTierController {
public:
    Food8Controller() : FixedTierController(8) {}
};

}  // namespace grubtide
