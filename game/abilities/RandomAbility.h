// The random-clear ability on "RandomAbility". Its trigger volume over the container records
// every food (layer "Food") that enters it; merges add 10 to currentRandomScore; every frame it
// shows the charge on `image`, caps it at 350 and forgets recorded foods that are gone. Its
// button calls OnSliderFull: at a full charge four random picks among the recorded foods are
// removed (with repetition, so fewer may go), each leaving a poof; a clear that makes all four
// picks then blocks dropping and the input gate for 0.1 s. A press while not full does nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace grubtide {

class AudioManager;
class Bounds;
class FoodDrop;

class RandomAbility : public engine::Component {
public:
    static constexpr float kMaxRandomScore = 350.0f;
    static constexpr int kPicks = 4;

    engine::Ref<engine::Button> upgradeButton;
    engine::Ref<engine::Image> image;
    float maxRandomScore = kMaxRandomScore;
    float currentRandomScore = 0.0f;
    engine::TemplateRef poof;
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<Bounds> bounds;

    void OnLoad() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider2D& other) override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // The button's handler.
    void OnSliderFull();

    // The recorded foods, in order of entry (entries read null once their object is gone).
    [[nodiscard]] const std::vector<engine::Ref<engine::GameObject>>& FoodItems() const {
        return foodItems_;
    }

private:
    void ItemCheck();
    void DestroyRandomFoods();

    std::vector<engine::Ref<engine::GameObject>> foodItems_;
    std::uint64_t checkedAt_ = 0;  // Engine::StructureVersion of the last prune
    engine::Ref<AudioManager> audioManager_;
};

}  // namespace grubtide
