#pragma once

#include "AssetSet.h"

namespace artgen {

// Renders every sprite and synthesizes every sound the game loads, under "sprites/" and
// "sounds/". Deterministic: the same build gives the same bytes on every run. Throws
// std::runtime_error when Cairo fails.
[[nodiscard]] AssetSet GenerateAssets();

}  // namespace artgen
