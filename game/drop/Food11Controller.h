// The top tier: two tier-11 foods never merge.
#pragma once

#include "game/drop/MergeRule.h"

namespace grubtide {

class Food11Controller final : public MergeRule {};

}  // namespace grubtide
