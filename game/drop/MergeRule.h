// Base of every food's merge component. A food takes part in at most one merge: both foods of a
// merge are marked used, and every merge kind (and the special item) checks the mark first.
#pragma once

#include "engine/core/Component.h"

namespace grubtide {

class MergeRule : public engine::Component {
public:
    [[nodiscard]] bool IsUsed() const { return used_; }
    void MarkUsed() { used_ = true; }

    // The merge rule on an object, or null.
    [[nodiscard]] static MergeRule* Of(engine::GameObject& object);
    // True when the object is a food already used by a merge.
    [[nodiscard]] static bool UsedFood(engine::GameObject& object);

private:
    bool used_ = false;
};

}  // namespace grubtide
