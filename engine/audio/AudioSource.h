// A sound player on an object: plays one-shot clips through the engine's Audio unless this
// player is muted. Clips are named by file stem ("munch" plays sounds/munch.wav); several may
// overlap. The engine's global mute and volume apply on top.
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class AudioSource : public Component {
public:
    bool mute = false;
    float volume = 1.0f;  // 0..1, times the global volume
    std::string clip;     // what Play() plays
    bool playOnStart = false;

    // Plays a clip once (overlapping what already plays), unless muted.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1.0f);
    void Play() { PlayOneShot(clip); }

    void OnStart() override;
    void Reflect(Fields& f) override;
};

}  // namespace engine
