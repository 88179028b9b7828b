// The engine's samples, one per feature, each a scene of its own and the few components it
// needs: the programs in samples/<name>/ run them, and the engine's tests use them as fixtures
// (tests/engine/Samples_test.cpp).
#pragma once

#include "SampleMain.h"

namespace samples {

[[nodiscard]] Sample UiSample();         // buttons, labels, an input field, a fill bar
[[nodiscard]] Sample RoutinesSample();   // a traffic light run by routines
[[nodiscard]] Sample TriggersSample();   // a trigger zone counting what passes through
[[nodiscard]] Sample AnimationSample();  // pulse, fade, shake and a sliding panel
[[nodiscard]] Sample SandboxSample();    // balls and boxes in a container (physics)

}  // namespace samples
