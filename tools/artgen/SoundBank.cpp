/*
 * Builds short sound effects by name, in code alone. SynthesizeSound finds the recipe, makes a
 * silent buffer of its length and passes it to the recipe's function, which writes samples at
 * whatever level suits it. ToPcm then fades the edges, scales the loudest sample to the recipe's
 * peak and converts to 16 bits. The functions that use noise start from a fixed seed, and filters
 * and phases are created afresh inside them, so no state passes from one sound to the next.
 */
#include "SoundBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "Dsp.h"
#include "base/SeededRandom.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = kSampleRate;

using Buffer = std::vector<double>;

// The zeros matter: Munch and Lose add into the buffer instead of assigning. A fraction of a
// sample is dropped.
Buffer MakeBuffer(double seconds) {
    return Buffer(static_cast<std::size_t>(seconds * kRate), 0.0);
}

double Time(std::size_t i) {
    return static_cast<double>(i) / kRate;
}

// Attack to 1 over `attack` seconds, then an exponential fall with time constant `decay`.
double Envelope(double t, double attack, double decay) {
    // With an attack of 0 this is skipped from t = 0 on, so nothing is divided by zero. One decay
    // time after the attack the level is down to about 0.37.
    if (t < attack) {
        return t / attack;
    }
    return std::exp(-(t - attack) / decay);
}

void Munch(Buffer& out) {
    base::SeededRandom random(0x4D554E43U);
    struct Bite {
        double start;
        double gain;
    };
    // Start and gain of each bite; they overlap and are summed. The loops below don't check the
    // buffer's end: the last bite starts at 0.19 s and chews for 0.09 s, so the recipe must last
    // at least 0.28 s.
    for (const Bite bite : {Bite{0.0, 1.0}, Bite{0.1, 0.75}, Bite{0.19, 0.55}}) {
        const auto first = static_cast<std::size_t>(bite.start * kRate);
        // Crunch: spiky noise through two resonances.
        BandPass low(2600, 0.9, kRate);
        BandPass high(5200, 1.5, kRate);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.06 * kRate); ++i) {
            const double t = Time(i);
            const double n = random.Uniform(-1.0, 1.0);
            // Cubing pushes small values towards zero and leaves the large ones as spikes: 0.1
            // becomes 0.003, 0.5 becomes 0.375 and 1 becomes 3.
            const double crackle = 3.0 * n * n * n;
            const double s = low.Process(crackle) * 0.9 + high.Process(n) * 0.4;
            out[first + i] += bite.gain * Envelope(t, 0.002, 0.014) * s;
        }
        // Chew: a squashed low tone that sags in pitch.
        double phase = 0.0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.09 * kRate); ++i) {
            const double t = Time(i);
            const double frequency = 100.0 + 70.0 * std::exp(-t / 0.03);
            // The phase is summed step by step because the frequency changes. Multiplying the
            // current frequency by t would bend the pitch wrongly. The other gliding tones here
            // work the same way.
            phase += 2.0 * kPi * frequency / kRate;
            const double s = std::tanh(2.5 * std::sin(phase)) * 0.56;
            out[first + i] += bite.gain * Envelope(t, 0.004, 0.035) * s;
        }
    }
}

void Drop(Buffer& out) {
    base::SeededRandom random(0x44524F50U);
    LowPass air(2000, kRate);
    const double length = Time(out.size());
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        // Falls from 920 Hz towards 220 Hz within a few hundredths of a second, which is heard as
        // a pop.
        const double frequency = 220.0 + 700.0 * std::exp(-t / 0.018);
        phase += 2.0 * kPi * frequency / kRate;
        const double pop = std::sin(phase) * Envelope(t, 0.002, 0.045) * 0.9;
        // Set before each sample, so the cutoff given at construction is never heard. It slides
        // from 2800 Hz down to 400 Hz over the sound.
        air.SetCutoff(400.0 + 2400.0 * (1.0 - t / length));
        // Zero at the start and highest in the middle; squaring it makes the whoosh creep in and
        // out more gently.
        const double swell = std::sin(kPi * t / length);
        const double whoosh = air.Process(random.Uniform(-1.0, 1.0)) * swell * swell * 0.9;
        out[i] = pop + whoosh;
    }
}

void Explosion(Buffer& out) {
    base::SeededRandom random(0x424F4F4DU);
    LowPass rumbleFilter(500, kRate);
    double brown = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        const double n = random.Uniform(-1.0, 1.0);
        // By 0.05 s the exponential is down to about 0.007, so the cut-off makes no audible step.
        const double crack = t < 0.05 ? n * std::exp(-t / 0.01) * 0.9 : 0.0;
        const double frequency = 38.0 + 70.0 * std::exp(-t / 0.12);
        phase += 2.0 * kPi * frequency / kRate;
        const double boom = std::sin(phase) * Envelope(t, 0.004, 0.4);
        // Summing the noise favours low frequencies. The factor 0.995 lets old values leak away,
        // so the sum can't drift beyond 0.05 / 0.005 = 10.
        brown = 0.995 * brown + 0.05 * n;
        const double rumble = rumbleFilter.Process(brown) * 2.0 * Envelope(t, 0.01, 0.5);
        // tanh keeps the sum between -1 and 1 and squashes the loud start, where the three parts
        // pile up, instead of clipping it.
        out[i] = std::tanh(1.6 * (crack + boom + rumble));
    }
}

void Click(Buffer& out) {
    base::SeededRandom random(0x434C4943U);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        // The pitches are fixed, so the phase can come straight from t. There is no attack here;
        // the short fade-in in ToPcm softens the start.
        out[i] = std::sin(2.0 * kPi * 1500.0 * t) * std::exp(-t / 0.005) +
                 0.4 * std::sin(2.0 * kPi * 3300.0 * t) * std::exp(-t / 0.0025) +
                 0.3 * random.Uniform(-1.0, 1.0) * std::exp(-t / 0.0008);
    }
}

void Lose(Buffer& out) {
    struct Note {
        double start;
        double length;
        double from;
        double to;
    };
    // "Wah, wah, wah, waaah": three steps down, then a long sliding note with vibrato.
    constexpr Note kNotes[] = {{0.0, 0.3, 392.0, 392.0},
                               {0.32, 0.3, 370.0, 370.0},
                               {0.64, 0.3, 349.2, 349.2},
                               {0.96, 0.62, 329.6, 293.7}};
    for (const Note& note : kNotes) {
        const auto first = static_cast<std::size_t>(note.start * kRate);
        const auto count = static_cast<std::size_t>(note.length * kRate);
        // The slide itself marks the final note, so another note with differing from and to would
        // get the vibrato too.
        const bool last = note.to != note.from;
        double phase = 0.0;
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = Time(i);
            const double progress = t / note.length;
            // Squaring holds the pitch back at first: halfway through, the last note has covered a
            // quarter of its slide and is at about 320.6 Hz.
            double frequency = note.from + (note.to - note.from) * progress * progress;
            if (last) {
                // The wobble, 5.5 times a second, grows from nothing to 1.5 percent either way at
                // the note's end.
                frequency *= 1.0 + 0.015 * std::sin(2.0 * kPi * 5.5 * t) * progress;
            }
            phase += 2.0 * kPi * frequency / kRate;
            const double tone =
                std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.12 * std::sin(3.0 * phase);
            const double attack = std::min(t / 0.015, 1.0);
            // Brings the last 60 ms of each note down to zero, so a note doesn't stop with a click
            // before the gap that follows.
            const double release = std::min((note.length - t) / 0.06, 1.0);
            out[first + i] += tone * attack * release * (1.0 - 0.35 * progress);
        }
    }
    // One filter runs over the finished buffer, gaps included, so it carries on smoothly from note
    // to note.
    LowPass soften(3000, kRate);
    for (double& s : out) {
        s = soften.Process(s);
    }
}

void Poof(Buffer& out) {
    base::SeededRandom random(0x504F4F46U);
    BandPass breath(2200, 0.8, kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        // The band slides from 2200 Hz towards 500 Hz, so the puff darkens as it fades.
        breath.Tune(500.0 + 1700.0 * std::exp(-t / 0.09), 0.8);
        const double air = breath.Process(random.Uniform(-1.0, 1.0)) * Envelope(t, 0.012, 0.11);
        phase += 2.0 * kPi * (80.0 + 60.0 * std::exp(-t / 0.04)) / kRate;
        const double thump = std::sin(phase) * Envelope(t, 0.003, 0.05) * 0.4;
        out[i] = air * 2.5 + thump;
    }
}

// Changes the caller's buffer: the fades are applied in place. They come before the loudest sample
// is measured, so the peak holds for what is really returned.
std::vector<std::int16_t> ToPcm(Buffer& buffer, double peak) {
    // Soft edges: 0.5 ms in, 8 ms out.
    const auto fadeIn = static_cast<std::size_t>(0.0005 * kRate);
    // Limited to the buffer's length so that the backward index below can't run past the start.
    const auto fadeOut = std::min(buffer.size(), static_cast<std::size_t>(0.008 * kRate));
    for (std::size_t i = 0; i < fadeIn && i < buffer.size(); ++i) {
        buffer[i] *= static_cast<double>(i) / static_cast<double>(fadeIn);
    }
    for (std::size_t i = 0; i < fadeOut; ++i) {
        buffer[buffer.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fadeOut);
    }
    double loudest = 0.0;
    for (const double s : buffer) {
        loudest = std::max(loudest, std::abs(s));
    }
    // Guards the division that follows. An empty buffer ends up here as well, since loudest stays
    // 0.
    if (loudest <= 0.0) {
        throw std::runtime_error("synthesized a silent sound");
    }
    // With a loudest sample of 2.0 and a peak of 0.85 the gain is 0.425, and that sample becomes
    // 27852.
    const double gain = peak / loudest;
    std::vector<std::int16_t> pcm(buffer.size(), 0);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // The clamp and the factor 32767 keep the result within 16 bits at both ends.
        const double scaled = std::clamp(buffer[i] * gain, -1.0, 1.0) * 32767.0;
        pcm[i] = static_cast<std::int16_t>(std::lround(scaled));
    }
    return pcm;
}

}  // namespace

std::vector<std::int16_t> SynthesizeSound(std::string_view name) {
    struct Recipe {
        std::string_view name;
        double seconds;
        double peak;
        void (*synthesize)(Buffer&);
    };
    // Length in seconds, peak level and function. The peaks set how loud the sounds are next to
    // each other, since ToPcm levels out what the functions produce. A new length has to fit the
    // times written into the function.
    static constexpr Recipe kRecipes[] = {
        {"munch", 0.34, 0.85, Munch},
        {"drop", 0.24, 0.7, Drop},
        {"explosion", 1.4, 0.92, Explosion},
        {"click", 0.05, 0.6, Click},
        {"lose", 1.6, 0.7, Lose},
        {"poof", 0.42, 0.7, Poof},
    };
    for (const Recipe& recipe : kRecipes) {
        if (recipe.name == name) {
            Buffer buffer = MakeBuffer(recipe.seconds);
            recipe.synthesize(buffer);
            return ToPcm(buffer, recipe.peak);
        }
    }
    throw std::invalid_argument("unknown sound '" + std::string(name) + "'");
}

}  // namespace artgen
