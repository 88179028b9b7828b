// One-shot sounds with a global mute and volume. The null backend (none set) plays nothing
// but still counts what would have played, so headless tests can check sounds.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(const std::string& clip, float volume) = 0;
};

class Audio {
public:
    void SetBackend(AudioBackend* backend) { backend_ = backend; }
    [[nodiscard]] bool Muted() const { return muted_; }
    void SetMuted(bool muted) { muted_ = muted; }
    [[nodiscard]] float Volume() const { return volume_; }
    void SetVolume(float volume) {
        volume_ = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    }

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
    std::map<std::string, int, std::less<>> counts_;
};

}  // namespace engine
