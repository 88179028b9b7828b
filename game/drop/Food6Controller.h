// The fixed-tier merge rule of tier 6 (tag "Food6").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food6Controller final : public FixedTierController {
public:
    Food6Controller() : FixedTierController(6) {}
};

}  // namespace grubtide
