// Base of every food's merge component. A food takes part in at most one merge: both foods of a
// merge are marked used, and every merge kind (and the special item) checks the mark first.
// It also knows whether the food is still growing in, and at what scale.
#pragma once

#include <optional>

#include "engine/core/Component.h"

namespace grubtide {

class MergeRule : public engine::Component {
public:
    [[nodiscard]] bool IsUsed() const { return used_; }
    void MarkUsed() { used_ = true; }

    // While a grow-in (Food1Controller::WaitForScale) runs on this food: the scale it has grown
    // the food to; none otherwise. This is the food's size for anyone keeping it (a saved run):
    // a merge shows its new food at scale 1 for the rest of its frame, and the grow-in's next
    // step takes that back.
    [[nodiscard]] std::optional<float> GrowingScale() const { return growing_; }
    void SetGrowingScale(std::optional<float> scale) { growing_ = scale; }

    // The merge rule on an object, or null.
    [[nodiscard]] static MergeRule* Of(engine::GameObject& object);
    // True when the object is a food already used by a merge.
    [[nodiscard]] static bool UsedFood(engine::GameObject& object);

private:
    bool used_ = false;
    std::optional<float> growing_;
};

}  // namespace grubtide
