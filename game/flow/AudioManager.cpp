/*
 * Ties the mute button to the flag in MuteManager. OnLoad reads the flag and OnStart applies it to
 * the audio source; each press then flips the shared flag and copies it to the source.
 */
#include "game/flow/AudioManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "game/flow/MuteManager.h"

namespace grubtide {

void AudioManager::Reflect(engine::Fields& f) {
    f.Field("audioSource", audioSource);
    f.Field("munch", munch);
    f.Field("drop", drop);
    f.Field("explosion", explosion);
    f.Field("muteBtn", muteBtn);
}

void AudioManager::OnLoad() {
    mute_ = MuteManager::isMuted;
}

void AudioManager::OnStart() {
    if (muteBtn) {
        // The listener holds a Ref and tests it before use, so it does not rely on a bare this
        // pointer.
        engine::Ref<AudioManager> self(this);
        muteBtn->onClick.AddListener([self] {
            if (self) {
                self->ToggleMute();
            }
        });
    }
    if (mute_ && audioSource) {
        audioSource->mute = true;
    }
}

void AudioManager::ToggleMute() {
    MuteManager::isMuted = !MuteManager::isMuted;
    if (audioSource) {
        audioSource->mute = MuteManager::isMuted;
    }
}

}  // namespace grubtide
