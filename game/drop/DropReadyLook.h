// How the held food shows whether a release would drop. While dropping is shut (the 1.5 s
// cooling after a drop, the short block of an ability press or a resume, the pause) the held
// food is dimmed; during the cooling a thin ring under it fills, clockwise from the top, over the
// time left, so the wait reads at a glance. It brightens, and the ring goes, the moment a
// release would drop. With reduced motion the ring stays hidden: the dimming alone tells.
// Sits on "Capsule" beside the drop controller; the dropping itself is untouched. Main thread
// only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class LineRenderer;
}  // namespace engine

namespace grubtide {

class FoodDrop;

class DropReadyLook : public engine::Component {
public:
    engine::Ref<FoodDrop> foodDrop;
    engine::Ref<engine::LineRenderer> ring;   // the filling arc, in its object's own space
    engine::Ref<engine::LineRenderer> track;  // the faint whole circle the arc fills
    float dimmed = 0.5f;   // colour factor (red, green, blue) of the held food while shut
    float ringGap = 8.0f;  // world units from the held food's rim to the ring's middle
    int ringPoints = 48;   // points of the whole circle

    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

    // The share of the ring's arc drawn now (0 none, 1 whole), as the last frame set it.
    [[nodiscard]] float RingShown() const { return shown_; }

private:
    void Arc(engine::LineRenderer& line, float radius, float share) const;

    engine::Ref<engine::GameObject> held_;  // the held food last frame, and its own colour
    engine::Color heldColor_;
    float shown_ = 0.0f;
};

}  // namespace grubtide
