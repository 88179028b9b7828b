/*
 * Cycle loops through the phases for as long as the routine lives, while Press, called from
 * outside, leaves a flag that Cycle picks up at red and starts a separate Flash for the label.
 * Phase text and lamp colour change together in Set, and the counters are only written out by
 * WriteState. A missing lamp or sign is skipped, so the timing and the counts run the same without
 * them.
 */
#include "TrafficLight.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"

namespace samples {

void TrafficLight::OnStart() {
    StartRoutine(Cycle());
}

engine::Routine TrafficLight::Cycle() {
    while (true) {
        Set("green");
        co_await engine::WaitSeconds{greenSeconds};
        Set("amber");
        co_await engine::WaitRealSeconds{amberSeconds};
        Set("red");
        // Trivially destructible capture only (see WaitUntil): the component outlives the wait,
        // since the routine ends with its owner.
        co_await engine::WaitUntil{[self = this] { return self->pressed_; }};
        // Cleared only once the red wait is over, so a press during green or amber is kept and
        // ends the next red wait, and a press during the crossing seconds counts for the following
        // round. Several presses before this point count as one.
        pressed_ = false;
        co_await engine::WaitSeconds{crossSeconds};
        ++rounds_;
    }
}

engine::Routine TrafficLight::Flash() {
    for (int i = 0; i < flashFrames; ++i) {
        if (sign) {
            sign->text = i % 2 == 0 ? "WAIT" : "wait";
        }
        ++flashes_;
        co_await engine::NextFrame{};
    }
    if (sign) {
        sign->text = "Press to cross";
    }
}

void TrafficLight::Press() {
    ++presses_;
    pressed_ = true;
    // Every press starts a Flash with its own i, so flashes_ grows by flashFrames for each one
    // that runs to its end.
    StartRoutine(Flash());
}

void TrafficLight::ToggleTime() {
    engine::Time& time = GetEngine().GetTime();
    time.SetTimeScale(time.TimeScale() > 0.0 ? 0.0 : 1.0);
}

void TrafficLight::Set(const char* phase) {
    phase_ = phase;
    if (lamp) {
        // phase_ is a std::string, so these compare text, not pointers. A phase other than green
        // or amber gets the red colour.
        lamp->color = phase_ == "green"   ? engine::Color{0.2f, 0.8f, 0.3f, 1.0f}
                      : phase_ == "amber" ? engine::Color{1.0f, 0.7f, 0.1f, 1.0f}
                                          : engine::Color{0.9f, 0.15f, 0.1f, 1.0f};
    }
}

void TrafficLight::Reflect(engine::Fields& f) {
    f.Field("lamp", lamp);
    f.Field("sign", sign);
    f.Field("greenSeconds", greenSeconds);
    f.Field("amberSeconds", amberSeconds);
    f.Field("crossSeconds", crossSeconds);
    f.Field("flashFrames", flashFrames);
    f.Method("Press", [this] { Press(); });
    f.Method("ToggleTime", [this] { ToggleTime(); });
}

void TrafficLight::WriteState(nlohmann::json& state) const {
    state["phase"] = phase_;
    state["rounds"] = rounds_;
    state["presses"] = presses_;
    state["flashes"] = flashes_;
}

}  // namespace samples
