// Moves the tier ring over the tier-strip entry that pictures the next food (the drop
// controller's second preview).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class FoodDrop;

class Hierarchy : public engine::Component {
public:
    // The tier strip: five objects picturing tiers 1 to 5, in tier order.
    std::vector<engine::Ref<engine::GameObject>> foods;
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<engine::GameObject> secondFood;
    engine::Ref<engine::GameObject> circle;

    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

    // The droppable tier (1..5) whose template copy has this name, or 0.
    [[nodiscard]] static int TierOfCopyName(std::string_view name);

private:
    // The second preview's tier, read from its name once per preview (by its id: ids are never
    // reused), not every frame.
    int tierOf_ = 0;
    int tier_ = 0;
};

}  // namespace grubtide
