// Plays the AnimClip components of its object, driven by bool parameters.
//
// Content lists the parameters and, for each, the clip to play when it turns true and when it
// turns false (parallel lists; an empty or missing name stops every clip):
//   {"type": "Animator", "parameters": ["IsPaused"], "whenTrue": ["PanelIn"],
//    "whenFalse": ["PanelOut"]}
// SetBool plays a clip only when the value changes; parameters start false. playOnStart names a
// clip to play when the object starts (effects that animate once and are destroyed);
// playOnEnable one to play each time the object becomes active (a panel that arrives whenever
// it is shown).
// Clips that move the object work from the position and scale it has when the first such clip
// starts, and put it back there when every clip stops. Fades and flashes apply, at draw time, to
// every sprite and control on this object and below it. Parameters may be set while the object
// is inactive; clips then advance once it is active again. With Engine::ReduceMotion nothing
// shakes, pulses or slides: looping pulses, slides and every shake stay at rest, and a clip that
// does not loop (a panel sliding in, a fade) shows its end at once after its delay; flashes and
// looping fades play as ever.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimClip.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Recycled.h"
#include "engine/core/Ref.h"

namespace engine {

// What an animator does to the look of what lies below it.
struct AnimLook {
    float alpha = 1.0f;  // multiplies colour alpha
    Color flash{1.0f, 1.0f, 1.0f, 1.0f};
    float flashMix = 0.0f;  // 0 own colour .. 1 all flash colour
    [[nodiscard]] bool Neutral() const { return alpha == 1.0f && flashMix == 0.0f; }
};

class Animator : public Component {
public:
    std::vector<std::string> parameters;
    std::vector<std::string> whenTrue;
    std::vector<std::string> whenFalse;
    std::string playOnStart;
    std::string playOnEnable;

    void SetBool(std::string_view name, bool value);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    // Plays every AnimClip of this object named `clip` from its start, replacing what played.
    // An empty name stops all clips and puts the object back where it rests.
    void Play(std::string_view clip);
    void Stop() { Play(""); }
    // The clip name last played ("" when stopped) and whether any of its clips still runs.
    [[nodiscard]] const std::string& CurrentClip() const { return current_; }
    [[nodiscard]] bool IsPlaying() const;
    [[nodiscard]] const AnimLook& Look() const { return look_; }

    void OnLoad() override;
    void OnEnable() override;
    void OnStart() override;
    void OnFrame() override;
    void Reflect(Fields& f) override;

private:
    struct Running {
        Ref<AnimClip> clip;
        ClipKind kind = ClipKind::Pulse;
        Ease ease = Ease::Linear;
        double time = 0.0;
    };
    void Apply();

    // The listed parameters' values, by their place in `parameters` (set every frame, so no map
    // lookup); any other name's in values_.
    [[nodiscard]] char* Listed(std::string_view name);
    std::vector<char, recycled::Allocator<char>> listed_;
    std::map<std::string, bool, std::less<>> values_;
    std::vector<std::string> warned_;
    // In recycled memory (engine/core/Recycled.h): every food and effect that plays on start
    // fills one.
    std::vector<Running, recycled::Allocator<Running>> running_;
    std::string current_;
    AnimLook look_;
    Vec3 restPosition_;
    Vec3 restScale_{1.0f, 1.0f, 1.0f};
    bool movedPosition_ = false;
    bool movedScale_ = false;
};

}  // namespace engine
