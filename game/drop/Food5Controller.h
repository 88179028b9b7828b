// The fixed-tier merge rule of tier 5 (tag "Food5").
#pragma once

#include "game/drop/FixedTierController.h"

namespace grubtide {

class Food5Controller final : public FixedTierController {
public:
    Food5Controller() : FixedTierController(5) {}
};

}  // namespace grubtide
