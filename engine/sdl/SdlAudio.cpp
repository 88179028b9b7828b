/*
 * Plays one-shot clips and one looping music track through SDL_mixer. Opening the backend starts
 * SDL audio, then the mixer, and preloads the folder's clips into a map that later plays look up
 * by name. The map owns the clips and a single pointer owns the music, so releasing them also
 * frees the mixer's data. That has to happen before the mixer closes, which fixes the order of
 * teardown.
 */
#include "engine/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

struct SdlAudio::Chunk {
    Mix_Chunk* chunk = nullptr;  // null: missing, already reported
    ~Chunk() {
        if (chunk != nullptr) {
            Mix_FreeChunk(chunk);
        }
    }
};

namespace {

// Adding 0.5 before the cast rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 +
// 0.5 = 90.1, so 90 rather than 89.
int MixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

struct SdlAudio::Music {
    Mix_Music* music = nullptr;
    ~Music() {
        if (music != nullptr) {
            Mix_HaltMusic();
            Mix_FreeMusic(music);
        }
    }
};

SdlAudio::SdlAudio(std::string soundsDir) : dir_(std::move(soundsDir)) {}

std::unique_ptr<SdlAudio> SdlAudio::Open(const std::string& soundsDir, std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = std::string("no audio driver: ") + SDL_GetError();
        return nullptr;
    }
    // 44.1 kHz stereo with a 1024-frame buffer: about 23 ms of latency, no crackle on phones.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        *why = std::string("no sound device: ") + Mix_GetError();
        // No object exists yet whose destructor would undo the init, so it is undone here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    std::unique_ptr<SdlAudio> audio(new SdlAudio(soundsDir));
    std::error_code ec;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(soundsDir, ec)) {
        if (entry.path().extension() == ".wav") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        (void)audio->Find(name);
    }
    return audio;
}

SdlAudio::~SdlAudio() {
    music_.reset();
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudio::Chunk* SdlAudio::Find(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) {
        return it->second.get();
    }
    auto chunk = std::make_unique<Chunk>();
    const std::string path = (std::filesystem::path(dir_) / (clip + ".wav")).string();
    chunk->chunk = Mix_LoadWAV(path.c_str());
    if (chunk->chunk == nullptr) {
        Log::Warning("Sound \"" + clip + "\" is missing (" + path + "): " + Mix_GetError());
    }
    // A failed load is stored too, so later calls find the entry and neither read the disk nor
    // warn again. The result is never null; only its inner chunk may be.
    return chunks_.emplace(clip, std::move(chunk)).first->second.get();
}

void SdlAudio::Play(const std::string& clip, float volume) {
    Chunk* c = Find(clip);
    if (c->chunk == nullptr) {
        return;
    }
    // -1 takes any free channel, and 0 means no repeats.
    int channel = Mix_PlayChannel(-1, c->chunk, 0);
    if (channel < 0) {
        // Every channel busy: cut the oldest sound rather than drop the new one.
        channel = Mix_GroupOldest(-1);
        if (channel < 0) {
            return;
        }
        Mix_HaltChannel(channel);
        channel = Mix_PlayChannel(channel, c->chunk, 0);
        if (channel < 0) {
            return;
        }
    }
    // A channel keeps its volume from one clip to the next, so it is set on every play.
    Mix_Volume(channel, MixVolume(volume));
}

void SdlAudio::PlayMusic(const std::string& clip, float volume) {
    // The old track goes first: its destructor halts whatever music is playing, so releasing it
    // after the new start would silence the new track.
    music_.reset();
    // The browser build's download carries its music as Ogg Vorbis (a 30th of the bytes); the
    // desktop's is WAV.
    const std::filesystem::path folder = std::filesystem::path(dir_) / ".." / "music";
    std::string path = (folder / (clip + ".ogg")).string();
    if (std::error_code ec; !std::filesystem::exists(path, ec)) {
        path = (folder / (clip + ".wav")).string();
    }
    auto music = std::make_unique<Music>();
    music->music = Mix_LoadMUS(path.c_str());
    if (music->music == nullptr) {
        Log::Warning("Music \"" + clip + "\" is missing (" + path + "): " + Mix_GetError());
        return;
    }
    Mix_VolumeMusic(MixVolume(volume));
    if (Mix_PlayMusic(music->music, -1) != 0) {
        Log::Warning("Music \"" + clip + "\" could not start: " + std::string(Mix_GetError()));
        return;
    }
    music_ = std::move(music);
}

void SdlAudio::SetMusicVolume(float volume) {
    Mix_VolumeMusic(MixVolume(volume));
}

void SdlAudio::StopMusic() {
    music_.reset();
}

bool SdlAudio::MusicPlaying() const {
    // The pointer alone is not enough, since it shows only that a track was started.
    return music_ != nullptr && Mix_PlayingMusic() != 0;
}

int SdlAudio::LoadedClips() const {
    return static_cast<int>(std::count_if(chunks_.begin(), chunks_.end(),
                                          [](const auto& kv) { return kv.second->chunk; }));
}

}  // namespace engine
