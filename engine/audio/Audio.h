// One-shot sounds and one looping music clip, with a global mute and volume. The null backend
// (none set) plays nothing but still counts what would have played, so headless tests can check
// sounds.
//
// Volumes, each 0..1: the global volume (every sound of the app), and under it the effects
// volume (one-shots) and the music volume, which the player sets apart. A one-shot plays at
// global x effects x its own scale; the music at global x music. Mute silences the one-shots.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(const std::string& clip, float volume) = 0;
    // Music: loops `clip` from its start at `volume`, replacing any other; a backend without
    // music ignores these.
    virtual void PlayMusic(const std::string& /*clip*/, float /*volume*/) {}
    virtual void SetMusicVolume(float /*volume*/) {}
    virtual void StopMusic() {}
};

class Audio {
public:
    // A backend set while music plays starts the music on it.
    void SetBackend(AudioBackend* backend);
    [[nodiscard]] bool Muted() const { return muted_; }
    void SetMuted(bool muted) { muted_ = muted; }
    [[nodiscard]] float Volume() const { return volume_; }
    void SetVolume(float volume);
    [[nodiscard]] float EffectsVolume() const { return effects_; }
    void SetEffectsVolume(float volume);
    [[nodiscard]] float MusicVolume() const { return music_; }
    void SetMusicVolume(float volume);

    // Loops a music clip; the clip that already plays goes on undisturbed (scene loads keep it).
    void PlayMusic(const std::string& clip);
    void StopMusic();
    // The clip the music plays, or empty.
    [[nodiscard]] const std::string& Music() const { return musicClip_; }

    // Plays a clip once, unless muted. volumeScale multiplies the global volume.
    void PlayOneShot(const std::string& clip, float volumeScale = 1.0f);

    // How often each clip played (not muted) since start; for tests and the dump.
    [[nodiscard]] int PlayedCount(std::string_view clip) const;
    [[nodiscard]] const std::map<std::string, int, std::less<>>& PlayCounts() const {
        return counts_;
    }

private:
    AudioBackend* backend_ = nullptr;
    bool muted_ = false;
    float volume_ = 1.0f;
    float effects_ = 1.0f;
    float music_ = 1.0f;
    std::string musicClip_;
    std::map<std::string, int, std::less<>> counts_;
};

}  // namespace engine
