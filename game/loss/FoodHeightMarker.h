// Carried by a newly dropped food until it has settled below the lid.
#pragma once

#include "engine/Component.h"

namespace grubtide {

class FoodHeightMarker : public engine::Component {};

}  // namespace grubtide
