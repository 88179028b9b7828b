// Writing to the controls a panel holds by reference, which may be gone (content that lacks
// them, or a menu that unloaded): shared by the account panel and the leaderboard screen.
#pragma once

#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace grubtide {

// Sets the label's text, if the label is there (into the room it has: panels refresh every
// frame).
inline void SetLabel(const engine::Ref<engine::Text>& label, std::string_view text) {
    if (engine::Text* t = label.Get()) {
        t->text.assign(text);
    }
}

// Shows or hides the object, if it is there; no change (and no enable/disable calls) when it
// already is so.
inline void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get(); o != nullptr && o->ActiveSelf() != shown) {
        o->SetActive(shown);
    }
}

}  // namespace grubtide
