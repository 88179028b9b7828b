// One small animation, declared in content as a component beside an Animator. Several clips
// may share a name: playing that name plays them all at once (a pop that grows and fades).
//
// kind and what it moves (values interpolate from -> to over `duration` seconds with `ease`;
// with pingPong they go there and back within the duration):
//   "pulse"  scale: the object's local scale at load times from..to (e.g. 1 -> 1.15)
//   "fade"   alpha: every sprite and control on the object and below it, times from..to
//   "slide"  position: the object's local position at load plus offsetFrom..offsetTo
//   "shake"  position: a jitter of `amplitude` world units at `frequency` Hz, dying out
//   "flash"  colour: mixes every sprite and control on the object and below towards `color`
//            by from..to (0 = own colour, 1 = all `color`)
// ease: "linear", "in", "out", "inOut", "outBack" (overshoots a little, for panels popping in).
// Time runs in scaled seconds unless unscaledTime (frozen games still animate such clips).
// delay holds the clip at its `from` pose for that many seconds before it starts moving (a
// panel that arrives only after what happened behind it has been seen).
// A clip that does not loop holds its last value until another clip replaces it.
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

enum class ClipKind { Pulse, Fade, Slide, Shake, Flash };
enum class Ease { Linear, In, Out, InOut, OutBack };

class AnimClip : public Component {
public:
    std::string name;
    std::string kind = "pulse";
    float duration = 0.3f;  // seconds
    float delay = 0.0f;     // seconds at the from pose before the clip moves
    bool loop = false;
    bool pingPong = false;
    bool unscaledTime = false;
    std::string ease = "linear";
    float from = 1.0f;
    float to = 1.0f;
    Vec3 offsetFrom;
    Vec3 offsetTo;
    float amplitude = 12.0f;  // world units
    float frequency = 24.0f;  // Hz
    Color color{1.0f, 1.0f, 1.0f, 1.0f};

    // Parsed kind and ease; false when a name is unknown, which is logged once per clip.
    [[nodiscard]] bool Parse(ClipKind* kindOut, Ease* easeOut) const;
    // Eased progress of the clip at `seconds` since it started: 0..1 (more during outBack),
    // with pingPong folded back and loops wrapped; 0 during the delay.
    [[nodiscard]] float Progress(double seconds, Ease e) const;
    // Whether a non-looping clip has reached its end.
    [[nodiscard]] bool Finished(double seconds) const {
        return !loop && seconds >= static_cast<double>(delay) + duration;
    }

    void OnLoad() override;
    void Reflect(Fields& f) override;

private:
    mutable bool reported_ = false;
};

}  // namespace engine
