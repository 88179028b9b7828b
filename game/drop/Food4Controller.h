// The fixed-tier merge rule of tier 4 (tag "Food4").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food4Controller final : public FixedTierController {
public:
    Food4Controller() : FixedTierController(4) {}
};

}  // namespace grubtide
