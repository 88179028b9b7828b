// The engine's seeded random numbers (Engine::GetRandom), so tests and replays are exact: the
// one generator of base/SeededRandom.h.
#pragma once

#include "base/SeededRandom.h"

namespace engine {

using Random = base::SeededRandom;

}  // namespace engine
