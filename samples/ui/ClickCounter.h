// The UI controls sample's own component: a button's clicks counted into a label and a fill bar,
// a greeting for the name typed into an input field, and a reset. Its methods are bound to the
// buttons in content ("onClick"), so the scene file shows the wiring.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class InputField;
class Text;
}  // namespace engine

namespace samples {

class ClickCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    engine::Ref<engine::Image> bar;  // fills by clicks / goal
    engine::Ref<engine::InputField> nameField;
    int goal = 5;

    // One click: "Clicks: N" on the label and the bar one step fuller, full at `goal`.
    void Add();
    // "Hello, <name>!" for the name in the field, or a greeting for nobody when it is empty.
    void Greet();
    // Back to no clicks, an empty bar and an empty field.
    void Reset();

    void OnStart() override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

private:
    void Show();
    int clicks_ = 0;
};

}  // namespace samples
