// What a player can read and tap on a screen right now, as the readability tests see it: the
// labels (button captions and input fields included) that nothing covers, and the controls a
// finger could press there.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiControl.h"

namespace engine {
class Engine;
}

namespace screens {

struct Label {
    std::string object;
    std::string text;
    engine::Color colour;
    engine::UiRect rect;  // field units, y up
    // The smallest font size it may be drawn at (field units): a best-fit label's least.
    float smallestSize = 0.0f;
};

struct TapTarget {
    std::string object;
    engine::UiRect rect;  // what takes the finger, field units
};

// The labels drawn in the last frame that nothing covers; an input field counts as a label
// with its text, or its placeholder while empty (which names the field).
[[nodiscard]] std::vector<Label> ReadableLabels(engine::Engine& e);

// The buttons, input fields and sliders a finger could press now: active, shown, and the
// front-most control at their centre is their own.
[[nodiscard]] std::vector<TapTarget> TapTargets(engine::Engine& e);

}  // namespace screens
