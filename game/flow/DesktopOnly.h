// Hides its object in a browser build, where a control makes no sense (a tab has no app to
// quit). Everywhere else it does nothing. Main thread only.
#pragma once

#include "engine/core/Component.h"

namespace grubtide {

class DesktopOnly : public engine::Component {
public:
    void OnLoad() override;
};

}  // namespace grubtide
