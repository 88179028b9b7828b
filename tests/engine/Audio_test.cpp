// Sound: global mute and volume, a muted sound player, and the SDL_mixer backend with and
// without a sound device.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "RenderFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/sdl/SdlAudio.h"

using enginetest::EngineTest;

namespace {

// A backend that makes no sound and keeps what engine::Audio sends it: one-shots in order with
// their final volumes, and the state of the music loop. The engine holds only a pointer to it, so
// a test detaches it with SetBackend(nullptr) before it goes out of scope.
class RecordingBackend : public engine::AudioBackend {
public:
    void Play(const std::string& clip, float volume) override { played.emplace_back(clip, volume); }
    void PlayMusic(const std::string& clip, float volume) override {
        music = clip;
        musicVolume = volume;
        // Counts starts rather than names, so starting the same loop a second time would show.
        ++musicStarts;
    }
    void SetMusicVolume(float volume) override { musicVolume = volume; }
    void StopMusic() override { music.clear(); }
    std::vector<std::pair<std::string, float>> played;
    std::string music;
    // Outside the range 0 to 1, so a test can tell a volume that was never sent from one of 0.
    float musicVolume = -1.0f;
    int musicStarts = 0;
};

// One row: the global and the player's settings, then whether the sound reaches the backend and
// how loud. wantVolume is not read when wantPlayed is false.
struct MuteCase {
    const char* what;
    bool globalMute;
    float globalVolume;
    bool sourceMute;
    float sourceVolume;
    bool wantPlayed;
    float wantVolume;
};

class AudioTest : public EngineTest {};

TEST_F(AudioTest, MuteAndVolumeDecideWhatReachesTheBackend) {
    // The volume sent is the product of both volumes, held to at most 1: 0.5 * 0.5 gives 0.25, and
    // 3 * 1 gives 1. A mute differs from volume 0: a muted sound is neither sent nor counted,
    // while volume 0 still sends it, at 0.
    const MuteCase cases[] = {
        {"plain", false, 1.0f, false, 1.0f, true, 1.0f},
        {"global volume", false, 0.5f, false, 1.0f, true, 0.5f},
        {"player volume times global", false, 0.5f, false, 0.5f, true, 0.25f},
        {"volume is clamped to 1", false, 3.0f, false, 1.0f, true, 1.0f},
        {"global volume 0 still plays (silently)", false, 0.0f, false, 1.0f, true, 0.0f},
        {"global mute", true, 1.0f, false, 1.0f, false, 0.0f},
        {"player mute", false, 1.0f, true, 1.0f, false, 0.0f},
    };
    for (const MuteCase& c : cases) {
        // A new engine for each row, so PlayedCount starts from zero.
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{1, prefDir});
        RecordingBackend backend;
        engine::Audio& audio = eng->GetAudio();
        audio.SetBackend(&backend);
        audio.SetMuted(c.globalMute);
        audio.SetVolume(c.globalVolume);
        auto* source = eng->CreateObject("AudioManager").AddComponent<engine::AudioSource>();
        source->mute = c.sourceMute;
        source->volume = c.sourceVolume;
        source->PlayOneShot("munch");
        EXPECT_EQ(audio.PlayedCount("munch"), c.wantPlayed ? 1 : 0) << c.what;
        // Stops the test on a mismatch, because the checks below index the first entry.
        ASSERT_EQ(backend.played.size(), c.wantPlayed ? 1u : 0u) << c.what;
        if (c.wantPlayed) {
            EXPECT_EQ(backend.played[0].first, "munch");
            EXPECT_FLOAT_EQ(backend.played[0].second, c.wantVolume) << c.what;
        }
        // backend dies at the end of this pass, while the engine lives on until the next row
        // replaces it.
        audio.SetBackend(nullptr);
    }
}

// The player's two volumes sit under the global one: effects scale one-shots, music the loop;
// the loop starts once and goes on across calls that name it again.
TEST_F(AudioTest, EffectsAndMusicVolumesSitUnderTheGlobalVolume) {
    RecordingBackend backend;
    engine::Audio& audio = eng->GetAudio();
    audio.PlayMusic("picnic");  // before a backend: it starts when one comes
    audio.SetBackend(&backend);
    EXPECT_EQ(backend.music, "picnic");
    audio.SetEffectsVolume(0.5f);
    audio.SetMusicVolume(0.6f);
    // Set while the loop is already running, so the new product must be sent on to the backend and
    // not wait for the next start: 0.5 * 0.6 = 0.3. The one-shot below gets three factors, 0.5 *
    // 0.5 * 0.8 = 0.2.
    audio.SetVolume(0.5f);
    audio.PlayOneShot("munch", 0.8f);
    ASSERT_EQ(backend.played.size(), 1u);
    EXPECT_FLOAT_EQ(backend.played[0].second, 0.5f * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(backend.musicVolume, 0.5f * 0.6f);
    audio.SetVolume(0.0f);  // the all-sound mute silences the music too
    EXPECT_FLOAT_EQ(backend.musicVolume, 0.0f);
    audio.PlayMusic("picnic");
    // The one start is the one made when the backend was attached. Neither volume 0 nor naming the
    // loop again adds another.
    EXPECT_EQ(backend.musicStarts, 1) << "the same loop is not restarted";
    // Clamped to 1. The getter returns the music setting itself, not its product with the global
    // volume, which is still 0 here.
    audio.SetMusicVolume(7.0f);
    EXPECT_FLOAT_EQ(audio.MusicVolume(), 1.0f);
    audio.StopMusic();
    EXPECT_EQ(backend.music, "");
    EXPECT_EQ(audio.Music(), "");
    audio.SetBackend(nullptr);
}

// Of three "drop" requests the muted one is lost: it is not counted and not played later, so the
// count is 2. No backend is attached in this test.
TEST_F(AudioTest, UnmutingPlaysAgainAndTheNullBackendStillCounts) {
    engine::Audio& audio = eng->GetAudio();
    audio.SetMuted(true);
    audio.PlayOneShot("drop");
    EXPECT_TRUE(audio.Muted());
    audio.SetMuted(false);
    audio.PlayOneShot("drop");
    audio.PlayOneShot("drop");
    EXPECT_EQ(audio.PlayedCount("drop"), 2);
    EXPECT_EQ(audio.PlayedCount("munch"), 0);
}

// A 10 ms mono 16-bit wave of silence.
void WriteWav(const std::string& path) {
    const std::uint32_t rate = 44100;
    // 44100 / 100 = 441 samples of two bytes each, so 882 bytes of data.
    const std::uint32_t samples = rate / 100;
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // Copies the value's bytes in the machine's own order. WAV numbers are little-endian, so this
    // helper needs a little-endian host.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 36 bytes of remaining header plus 882 of
    // data make 918.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // Length of the format block that follows: the six fields up to the bits per sample add up to
    // 16 bytes.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, 88200 for one channel of two-byte samples. The next two fields are the
    // bytes per sample frame and the bits per sample.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i) {
        u16(0);
    }
}

TEST(SdlAudioTest, LoadsClipsByNameAndReportsAMissingOneOnce) {
    // SDL's dummy driver opens without sound hardware, so the test also runs on a machine that has
    // none.
    rendertest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    engine::Log::SetStderr(false);
    const std::string dir = enginetest::TempDir("sounds");
    // Both files must exist before Open, since that is when the folder is read.
    WriteWav(dir + "/munch.wav");
    WriteWav(dir + "/drop.wav");
    std::string why;
    auto audio = engine::SdlAudio::Open(dir, &why);
    ASSERT_NE(audio, nullptr) << why;
    EXPECT_EQ(audio->LoadedClips(), 2) << "every clip in the folder is read up front";
    // Capturing starts after loading, so the single line expected below can only come from the
    // Play calls. Running out of channels must therefore log nothing.
    engine::LogCapture log;
    audio->Play("munch", 1.0f);
    for (int i = 0; i < engine::SdlAudio::kChannels + 4; ++i) {
        audio->Play("drop", 0.5f);  // more than there are channels: the oldest give way
    }
    audio->Play("explosion", 1.0f);
    audio->Play("explosion", 1.0f);
    EXPECT_EQ(log.Lines().size(), 1u) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(log.Lines().at(0).level, engine::LogLevel::Warning);
    // rfind with position 0 tests for a prefix, which leaves the rest of the message free.
    EXPECT_EQ(log.Lines().at(0).text.rfind(
                  "Sound \"explosion\" is missing (" + dir + "/explosion.wav)", 0),
              0u);
    audio.reset();
    std::filesystem::remove_all(dir);
}

TEST(SdlAudioTest, NoSoundDeviceMeansNoBackendAndNoErrors) {
    // SDL cannot start a driver it does not know. Open then returns null and puts the reason in
    // why, and leaves the log empty so that the caller decides what to report.
    rendertest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    engine::LogCapture log;
    std::string why;
    EXPECT_EQ(engine::SdlAudio::Open("/nonexistent", &why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
