/*
 * Passes clips to the engine's Audio at this source's volume; mute is tested only at the call.
 */
#include "engine/AudioSource.h"

#include "engine/Audio.h"
#include "engine/Engine.h"

namespace engine {

void AudioSource::PlayOneShot(const std::string& clip) {
    if (mute) {
        return;
    }
    GetEngine().GetAudio().PlayOneShot(clip, volume);
}

void AudioSource::Reflect(Fields& f) {
    f.Field("mute", mute);
    f.Field("volume", volume);
}

}  // namespace engine
