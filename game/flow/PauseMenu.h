// Pauses and resumes play; isPaused is what the drop controller reads to ignore touches.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class PauseMenu : public engine::Component {
public:
    bool isPaused = false;

    void Reflect(engine::Fields& f) override { f.Field("isPaused", isPaused); }
};

}  // namespace grubtide
