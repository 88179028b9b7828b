// A clickable control: a tap on it (or a scripted click) fires onClick while interactable.
#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Fields.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    Event onClick;

    // What a tap does: fires onClick if interactable and active. Returns whether it fired.
    bool Click();

    void Reflect(Fields& f) override;
};

}  // namespace engine
