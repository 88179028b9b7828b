/*
 * Keeps the volumes, the current music clip and the play counts itself, and passes sounds on to a
 * backend if one is set. Because this state lives here, a backend may arrive late or be swapped,
 * and it is then given the current clip and the multiplied volume.
 */
#include "engine/audio/Audio.h"

namespace engine {

namespace {

float Clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN too ends at 0
}

}  // namespace

void Audio::SetBackend(AudioBackend* backend) {
    backend_ = backend;
    if (backend_ != nullptr && !musicClip_.empty()) {
        backend_->PlayMusic(musicClip_, volume_ * music_);
    }
}

void Audio::SetVolume(float volume) {
    volume_ = Clamp01(volume);
    if (backend_ != nullptr) {
        backend_->SetMusicVolume(volume_ * music_);
    }
}

// Nothing is sent to the backend: PlayOneShot reads the new value for the next sound.
void Audio::SetEffectsVolume(float volume) {
    effects_ = Clamp01(volume);
}

void Audio::SetMusicVolume(float volume) {
    music_ = Clamp01(volume);
    if (backend_ != nullptr) {
        backend_->SetMusicVolume(volume_ * music_);
    }
}

void Audio::PlayMusic(const std::string& clip) {
    // Also makes stopping twice harmless, as the empty name then equals the stored one.
    if (clip == musicClip_) {
        return;
    }
    musicClip_ = clip;
    if (backend_ != nullptr) {
        if (clip.empty()) {
            backend_->StopMusic();
        } else {
            backend_->PlayMusic(clip, volume_ * music_);
        }
    }
}

void Audio::StopMusic() {
    PlayMusic("");
}

void Audio::PlayOneShot(const std::string& clip, float volumeScale) {
    // Muted sounds are not counted either, whereas a missing backend doesn't affect the count.
    if (muted_ || clip.empty()) {
        return;
    }
    auto it = counts_.find(clip);
    if (it == counts_.end()) {
        it = counts_.emplace(clip, 0).first;
    }
    ++it->second;
    if (backend_ != nullptr) {
        backend_->Play(clip, volume_ * effects_ * volumeScale);
    }
}

int Audio::PlayedCount(std::string_view clip) const {
    auto it = counts_.find(clip);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace engine
