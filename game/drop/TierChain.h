// The whole chain of tiers, to tier 11, on "Chain Card" in the play scenes: one tap on the tier
// strip shows it during play, a tap on the strip or on the card puts it away. The finger that
// puts it away lifts where the card was, so hiding it closes dropping and the input gate for
// 0.1 s of game time, as an ability press does: that lift drops nothing. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class Bounds;
class FoodDrop;

class TierChain : public engine::Component {
public:
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<Bounds> bounds;

    void Reflect(engine::Fields& f) override;

    void Show();
    void Hide();
    void Toggle();
};

}  // namespace grubtide
