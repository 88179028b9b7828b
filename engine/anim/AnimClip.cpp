/*
 * Turns a clip's text settings into enums and its elapsed time into an eased progress value. Parse
 * matches the names on every call but logs a bad one just once per clip, through reported_.
 * Progress applies delay, duration, loop or clamp, pingPong and ease in that order, and keeps no
 * state between calls.
 */
#include "engine/anim/AnimClip.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Each output is written only when its name matches, so the caller's value survives a bad name.
bool AnimClip::Parse(ClipKind* kindOut, Ease* easeOut) const {
    static constexpr struct {
        const char* name;
        ClipKind kind;
    } kKinds[] = {{"pulse", ClipKind::Pulse},
                  {"fade", ClipKind::Fade},
                  {"slide", ClipKind::Slide},
                  {"shake", ClipKind::Shake},
                  {"flash", ClipKind::Flash}};
    static constexpr struct {
        const char* name;
        Ease ease;
    } kEases[] = {{"linear", Ease::Linear},
                  {"in", Ease::In},
                  {"out", Ease::Out},
                  {"inOut", Ease::InOut},
                  {"outBack", Ease::OutBack}};
    bool kindOk = false;
    for (const auto& k : kKinds) {
        if (kind == k.name) {
            *kindOut = k.kind;
            kindOk = true;
        }
    }
    bool easeOk = false;
    for (const auto& e : kEases) {
        if (ease == e.name) {
            *easeOut = e.ease;
            easeOk = true;
        }
    }
    if ((!kindOk || !easeOk) && !reported_) {
        reported_ = true;
        const std::string why =
            !kindOk ? "unknown kind \"" + kind + "\" (use pulse, fade, slide, shake or flash)"
                    : "unknown ease \"" + ease + "\" (use linear, in, out, inOut or outBack)";
        Log::Error("AnimClip \"" + name + "\" on \"" + GetGameObject().name + "\": " + why +
                   "; the clip does nothing");
    }
    return kindOk && easeOk;
}

float AnimClip::Progress(double seconds, Ease e) const {
    // Time inside the delay counts as zero, so the clip waits at its start.
    seconds -= delay;
    if (seconds < 0.0) {
        seconds = 0.0;
    }
    // A duration of zero or less stays at 1, the end, and avoids the division; pingPong then folds
    // that to 0.
    double t = 1.0;
    if (duration > 0.0f) {
        t = seconds / duration;
        if (loop) {
            // Keeps the fraction: 5 s into a 2 s loop is 2.5, so t is 0.5.
            t -= std::floor(t);
        } else if (t > 1.0) {
            t = 1.0;
        }
    }
    if (t < 0.0) {
        t = 0.0;
    }
    if (pingPong) {
        // Folded before easing, so the way back retraces the same curve: 0.25 and 0.75 both give
        // 0.5.
        t = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;
    }
    const auto x = static_cast<float>(t);
    switch (e) {
        case Ease::Linear:
            return x;
        case Ease::In:
            return x * x;
        case Ease::Out:
            return 1.0f - (1.0f - x) * (1.0f - x);
        case Ease::InOut:
            return x * x * (3.0f - 2.0f * x);
        // Overshoots before settling: x = 0.5 gives about 1.09, x = 1 exactly 1, so callers must
        // accept values above 1.
        case Ease::OutBack: {
            constexpr float kBack = 1.70158f;
            const float y = x - 1.0f;
            return 1.0f + y * y * ((kBack + 1.0f) * y + kBack);
        }
    }
    return x;
}

void AnimClip::OnLoad() {
    ClipKind k = ClipKind::Pulse;
    Ease e = Ease::Linear;
    (void)Parse(&k, &e);  // reports bad names as the content loads
}

void AnimClip::Reflect(Fields& f) {
    f.Field("name", name);
    f.Field("kind", kind);
    f.Field("duration", duration);
    f.Field("delay", delay);
    f.Field("loop", loop);
    f.Field("pingPong", pingPong);
    f.Field("unscaledTime", unscaledTime);
    f.Field("ease", ease);
    f.Field("from", from);
    f.Field("to", to);
    f.Field("offsetFrom", offsetFrom);
    f.Field("offsetTo", offsetTo);
    f.Field("amplitude", amplitude);
    f.Field("frequency", frequency);
    f.Field("color", color);
}

}  // namespace engine
