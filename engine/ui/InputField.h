// A single-line text entry control.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Fields.h"

namespace engine {

class InputField : public Component {
public:
    std::string text;
    bool password = false;  // drawn masked
    int characterLimit = 256;
    Event onValueChanged;

    // Replaces the text (cut to the limit) and fires onValueChanged if it changed.
    void SetText(const std::string& value);

    void Reflect(Fields& f) override;
};

}  // namespace engine
