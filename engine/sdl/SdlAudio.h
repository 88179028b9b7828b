// Sound through SDL_mixer: one-shot clips loaded by name from a folder of .wav files, and music
// looped from <soundsDir>/../music/<clip>.wav (read when it starts; missing music logs one
// warning and stays silent).
//
// Open() starts SDL's audio and the mixer; with no sound device (CI, a server) it returns null
// with the reason, and the caller keeps the engine's null backend: nothing plays, nothing fails.
// Clips are read when the backend opens (every .wav in the folder) and on first use otherwise;
// a missing clip logs one warning and plays nothing. Up to kChannels clips sound at once; a
// further one takes the oldest channel.
// Main thread only. Destroying the backend stops all sound and closes the device.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"

namespace engine {

class SdlAudio final : public AudioBackend {
public:
    static constexpr int kChannels = 16;

    [[nodiscard]] static std::unique_ptr<SdlAudio> Open(const std::string& soundsDir,
                                                        std::string* why);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // volume 0..1 (already includes the global volume).
    void Play(const std::string& clip, float volume) override;
    void PlayMusic(const std::string& clip, float volume) override;
    void SetMusicVolume(float volume) override;
    void StopMusic() override;
    // Number of clips in memory (for tests and the log).
    [[nodiscard]] int LoadedClips() const;
    // Whether music is loaded and playing.
    [[nodiscard]] bool MusicPlaying() const;

private:
    explicit SdlAudio(std::string soundsDir);
    struct Chunk;
    Chunk* Find(const std::string& clip);

    std::string dir_;
    std::map<std::string, std::unique_ptr<Chunk>, std::less<>> chunks_;
    struct Music;
    std::unique_ptr<Music> music_;
};

}  // namespace engine
