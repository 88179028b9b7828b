// The fixed-tier merge rule of tier 7 (tag "Food7").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food7Controller final : public FixedTierController {
public:
    Food7Controller() : FixedTierController(7) {}
};

}  // namespace grubtide
