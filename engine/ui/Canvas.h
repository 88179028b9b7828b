// Groups user-interface controls: every control on this object or below it draws and is
// hit-tested at this canvas's sortingOrder (higher in front), in screen space (default) or in
// world space through the main camera. Switching the canvas off hides its controls.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Canvas : public Component {
public:
    int sortingOrder = 0;
    bool worldSpace = false;

    void Reflect(Fields& f) override;
};

}  // namespace engine
