// Keeps a hearts label showing the game manager's hearts: written as its scene loads (a retry
// must not show the previous game's count), then again whenever the hearts change while the
// label is shown (an ad that pays a heart, a login). Sits on the label's own object, so a label
// on a hidden panel catches up the moment the panel shows. `heartsModeOnly`, an object holding
// the label (a row with its heart), is hidden on load outside hearts mode, where hearts buy
// nothing: the count in the top bar and on the menu.
// Main thread only.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Text;
}

namespace grubtide {

class HeartsLabel : public engine::Component {
public:
    engine::Ref<engine::Text> label;                 // null: the Text on this object
    engine::Ref<engine::GameObject> heartsModeOnly;  // hidden outside hearts mode, or none

    void OnLoad() override;
    void OnEnable() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

private:
    // Writes the hearts when they differ from what this label was last given; `always` writes
    // them in any case.
    void Refresh(bool always);

    std::optional<int> shown_;
};

}  // namespace grubtide
