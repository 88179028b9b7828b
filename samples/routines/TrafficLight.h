// The routines sample's own component: a traffic light run by one routine (engine/core/Routine.h).
// Green for greenSeconds of game time (a wait of scaled seconds: it stands still while the time
// scale is 0), amber for amberSeconds of real time (it keeps counting), red until the crossing
// button has been pressed (a wait until a condition), then red for crossSeconds more; round
// again. A second routine, started by Press, flashes the button's
// label every frame for a few frames: routines of one owner run side by side, in start order.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class SpriteRenderer;
class Text;
}  // namespace engine

namespace samples {

class TrafficLight : public engine::Component {
public:
    engine::Ref<engine::SpriteRenderer> lamp;
    engine::Ref<engine::Text> sign;
    float greenSeconds = 2.0f;  // scaled
    float amberSeconds = 0.5f;  // real
    float crossSeconds = 1.0f;  // scaled
    int flashFrames = 6;

    // The crossing button: the next red (or the one that waits now) lets people cross.
    void Press();
    // Stops time (scale 0) or starts it again: green waits, amber does not.
    void ToggleTime();

    void OnStart() override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

private:
    engine::Routine Cycle();
    engine::Routine Flash();
    void Set(const char* phase);

    std::string phase_ = "off";
    int rounds_ = 0;
    int presses_ = 0;
    int flashes_ = 0;
    bool pressed_ = false;  // pressed since red last let people cross
};

}  // namespace samples
