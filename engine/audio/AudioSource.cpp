/*
 * Passes an object's sounds to the engine's shared Audio, adding a mute and volume of its own.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"

namespace engine {

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (mute) {
        return;
    }
    // A volume of 0.5 and a scale of 0.8 hand on 0.4, which Audio multiplies further.
    GetEngine().GetAudio().PlayOneShot(clipName, volume * volumeScale);
}

void AudioSource::OnStart() {
    if (playOnStart) {
        Play();
    }
}

void AudioSource::Reflect(Fields& f) {
    f.Field("mute", mute);
    f.Field("volume", volume);
    f.Field("clip", clip);
    f.Field("playOnStart", playOnStart);
    f.Method("Play", [this] { Play(); });
}

}  // namespace engine
