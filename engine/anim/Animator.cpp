/*
 * Turns named AnimClip components into motion and look for one object. SetBool or Play fills
 * running_ with the matching clips; OnFrame then advances each clip's own clock, and Apply folds
 * them all into one position offset, one scale factor and one AnimLook. Each pass starts afresh
 * from the stored rest pose, never from the last frame's result, so errors don't build up and
 * stopping can restore the object exactly.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/DetMath.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Shorter lists are allowed, since SetBool treats a missing entry as an empty clip name. Longer
// ones are only reported: the surplus names have no parameter that could reach them.
void Animator::OnLoad() {
    if (whenTrue.size() > parameters.size() || whenFalse.size() > parameters.size()) {
        Log::Error("Animator on \"" + GetGameObject().name +
                   "\": whenTrue and whenFalse may not list more clips than parameters");
    }
}

void Animator::OnEnable() {
    if (!playOnEnable.empty()) {
        Play(playOnEnable);
    }
}

void Animator::OnStart() {
    if (!playOnStart.empty()) {
        Play(playOnStart);
    }
}

// Returns the slot of a listed parameter, or null for any other name. The pointer goes straight
// into listed_'s storage, so it must be used before listed_ can grow again.
char* Animator::Listed(std::string_view name) {
    const auto it = std::find(parameters.begin(), parameters.end(), name);
    if (it == parameters.end()) {
        return nullptr;
    }
    const auto index = static_cast<size_t>(it - parameters.begin());
    // Content may fill `parameters` after values were set by name. If "Open" was set true while
    // unlisted, its new slot starts at 1, not 0, so setting it true again plays nothing.
    while (listed_.size() < parameters.size()) {  // parameters added since: their values so far
        const auto was = values_.find(parameters[listed_.size()]);
        listed_.push_back(was != values_.end() && was->second ? 1 : 0);
    }
    return &listed_[index];
}

void Animator::SetBool(std::string_view name, bool value) {
    char* listed = Listed(name);
    if (listed == nullptr) {
        // An unknown name is warned about once, however often it is set, and its value is still
        // kept so that GetBool can return it.
        if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
            warned_.emplace_back(name);
            Log::Warning("Animator on \"" + GetGameObject().name + "\" has no parameter \"" +
                         std::string(name) + "\"");
        }
        values_[std::string(name)] = value;
        return;
    }
    // Callers set their bools every frame: an unchanged one costs a look along the list.
    const bool before = *listed != 0;
    *listed = value ? 1 : 0;
    // Slots start at 0, so a first SetBool(name, false) is no change and does not play the
    // whenFalse clip.
    if (before == value) {
        return;
    }
    const auto index = static_cast<size_t>(listed - listed_.data());
    const std::vector<std::string>& clips = value ? whenTrue : whenFalse;
    // With two parameters and one whenTrue entry, turning on the second gives index 1, past the
    // end: the empty name stops every clip.
    Play(index < clips.size() ? clips[index] : std::string());
}

bool Animator::GetBool(std::string_view name) const {
    if (const auto it = std::find(parameters.begin(), parameters.end(), name);
        it != parameters.end()) {
        const auto index = static_cast<size_t>(it - parameters.begin());
        // Being const, this can't extend listed_ as Listed does. A parameter without a slot yet
        // falls through to values_, the same source its slot will be filled from.
        if (index < listed_.size()) {
            return listed_[index] != 0;
        }
    }
    const auto it = values_.find(name);
    return it != values_.end() && it->second;
}

void Animator::Play(std::string_view clip) {
    // The old clips go first, but movedPosition_ and movedScale_ stay as they are: Apply needs
    // them to know that the object is still away from its rest pose.
    running_.clear();
    current_.assign(clip);
    if (!clip.empty()) {
        for (const auto& c : GetGameObject().Components()) {
            auto* a = dynamic_cast<AnimClip*>(c.get());
            if (a == nullptr || a->IsRemoved() || a->name != clip) {
                continue;
            }
            Running r;
            // A clip whose kind or ease is unknown is left out, while others of the same name
            // still play.
            if (a->Parse(&r.kind, &r.ease)) {
                r.clip = a;
                running_.push_back(r);
            }
        }
        if (running_.empty()) {
            Log::Warning("Animator on \"" + GetGameObject().name + "\" has no clip \"" + current_ +
                         "\"");
        }
    }
    // Applied at once with time 0, so the object takes the starting pose before the next frame;
    // with no clips left, this same call puts it back at rest.
    Apply();
}

// A looping clip never finishes, so it counts as playing until it is replaced or its component is
// gone.
bool Animator::IsPlaying() const {
    return std::any_of(running_.begin(), running_.end(), [](const Running& r) {
        const AnimClip* c = r.clip.Get();
        return c != nullptr && !c->Finished(r.time);
    });
}

void Animator::OnFrame() {
    // Nothing is left to undo here, as Play has already run Apply on the empty list.
    if (running_.empty()) {
        return;
    }
    const Time& time = GetEngine().GetTime();
    for (Running& r : running_) {
        if (const AnimClip* c = r.clip.Get()) {
            r.time += c->unscaledTime ? time.UnscaledDeltaTime() : time.DeltaTime();
        }
    }
    Apply();
}

void Animator::Apply() {
    Vec3 offset;
    float scale = 1.0f;
    bool movesPosition = false;
    bool movesScale = false;
    AnimLook look;
    const bool still = GetEngine().ReduceMotion();
    for (const Running& r : running_) {
        const AnimClip* c = r.clip.Get();
        if (c == nullptr) {
            continue;
        }
        float p = c->Progress(r.time, r.ease);
        if (still && r.kind != ClipKind::Flash) {
            // Reduced motion: nothing shakes, pulses or slides; a clip that leads somewhere
            // (a panel coming in, an effect fading out) is there at once once its delay is over.
            const bool moves = r.kind != ClipKind::Fade;
            // Skipping the clip before it sets a moves flag leaves the object at rest, or sends it
            // back there if reduced motion is switched on midway.
            if (r.kind == ClipKind::Shake || (c->loop && moves)) {
                continue;
            }
            if (!c->loop) {
                // With a delay of 0.5, a time of 0.3 still shows the starting pose and a time of
                // 0.5 shows the end. Looping fades keep the p they had.
                p = r.time < static_cast<double>(c->delay) ? c->Progress(0.0, r.ease) : 1.0f;
            }
        }
        const float v = c->from + (c->to - c->from) * p;
        switch (r.kind) {
            case ClipKind::Pulse:
                // Clips of one kind combine: pulses at 1.1 and 1.2 give a scale of 1.32, fades
                // multiply likewise, and slides and shakes add their offsets.
                scale *= v;
                movesScale = true;
                break;
            case ClipKind::Fade:
                look.alpha *= v;
                break;
            case ClipKind::Slide:
                offset = offset + c->offsetFrom + (c->offsetTo - c->offsetFrom) * p;
                movesPosition = true;
                break;
            // The Finished test matters with pingPong, where progress ends back at 0 and 1 - p
            // alone would leave the shake at full strength.
            case ClipKind::Shake: {
                // Dies out over the clip; two unrelated sines keep it from looking like a line.
                const float fade = c->Finished(r.time) ? 0.0f : 1.0f - p;
                const double phase = 2.0 * std::numbers::pi * c->frequency * r.time;
                offset.x += c->amplitude * fade * static_cast<float>(base::Sin(phase));
                offset.y += c->amplitude * fade * static_cast<float>(base::Sin(phase * 1.37 + 1.0));
                movesPosition = true;
                break;
            }
            case ClipKind::Flash:
                // Flashes don't blend: the strongest mix wins with its own colour, and on a tie
                // the earlier clip keeps it.
                if (v > look.flashMix) {
                    look.flashMix = v;
                    look.flash = c->color;
                }
                break;
        }
    }
    Transform& t = GetTransform();
    // The rest pose is read only when movement begins. If a slide has carried the object from x
    // 100 to 140 and another replaces it, the new one still works from 100; reading again would
    // make the object drift.
    if (movesPosition && !movedPosition_) {
        restPosition_ = t.LocalPosition();
    }
    if (movesScale && !movedScale_) {
        restScale_ = t.LocalScale();
    }
    // The second condition gives one last write after movement ends, with a zero offset, which
    // returns the object to rest. After that, other code may move it freely; until then this
    // overwrites such changes.
    if (movesPosition || movedPosition_) {
        t.SetLocalPosition(restPosition_ + offset);
    }
    if (movesScale || movedScale_) {
        t.SetLocalScale(restScale_ * scale);
    }
    movedPosition_ = movesPosition;
    movedScale_ = movesScale;
    // An outBack ease can carry the mix past 1.
    look.flashMix = std::clamp(look.flashMix, 0.0f, 1.0f);
    look_ = look;
}

void Animator::Reflect(Fields& f) {
    f.Field("parameters", parameters);
    f.Field("whenTrue", whenTrue);
    f.Field("whenFalse", whenFalse);
    f.Field("playOnStart", playOnStart);
    f.Field("playOnEnable", playOnEnable);
}

}  // namespace engine
