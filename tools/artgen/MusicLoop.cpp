#include "MusicLoop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "SoundBank.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = kSampleRate;
constexpr double kBeat = 0.5;  // seconds: 120 beats a minute

double Hertz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct Note {
    double beat;  // from the start of the loop
    int midi;
    double beats;  // how long it is held
};

// One voice's note, added into the loop; the part past its end wraps round to its start.
void AddNote(std::vector<double>& loop, double start, double seconds, double frequency, double gain,
             double decay, double brightness) {
    const auto first = static_cast<std::size_t>(std::lround(start * kRate));
    const auto count = static_cast<std::size_t>((seconds + 4.0 * decay) * kRate);
    const double release = seconds;  // let go here, then a short fall
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(t / 0.008, 1.0);
        double env = attack * std::exp(-t / decay);
        if (t > release) {
            env *= std::exp(-(t - release) / 0.05);
        }
        const double phase = 2.0 * kPi * frequency * t;
        const double tone = std::sin(phase) +
                            brightness * std::sin(2.0 * phase) * std::exp(-t / 0.08) +
                            0.5 * brightness * std::sin(4.0 * phase) * std::exp(-t / 0.03);
        loop[(first + i) % loop.size()] += gain * env * tone;
    }
}

}  // namespace

std::vector<std::int16_t> SynthesizeMusic() {
    std::vector<double> loop(static_cast<std::size_t>(kMusicSeconds * kRate), 0.0);
    // C | Am | F | G | C | Am | F G | C, as root, third and fifth around middle C.
    struct Chord {
        double beat;
        int root;
        int third;
        int fifth;
        double beats;
    };
    constexpr Chord kChords[] = {{0, 48, 64, 67, 4},  {4, 45, 64, 69, 4},  {8, 41, 65, 69, 4},
                                 {12, 43, 62, 67, 4}, {16, 48, 64, 67, 4}, {20, 45, 64, 69, 4},
                                 {24, 41, 65, 69, 2}, {26, 43, 62, 67, 2}, {28, 48, 64, 67, 4}};
    for (const Chord& c : kChords) {
        // Bass on the first and third beats of each bar.
        for (double b = 0; b < c.beats; b += 2) {
            AddNote(loop, (c.beat + b) * kBeat, 2 * kBeat, Hertz(c.root), 0.55, 0.45, 0.35);
        }
        // Marimba eighths: root, third, fifth, third over the octave.
        const int pattern[] = {c.root + 24, c.third, c.fifth, c.third};
        for (int i = 0; i < static_cast<int>(c.beats * 2); ++i) {
            AddNote(loop, (c.beat + i * 0.5) * kBeat, 0.5 * kBeat, Hertz(pattern[i % 4]), 0.16,
                    0.22, 0.6);
        }
    }
    constexpr Note kMelody[] = {
        {0, 76, 1},  {1, 74, 1},  {2, 72, 2},                // E D C
        {4, 72, 1},  {5, 74, 1},  {6, 76, 1},  {7, 79, 1},   // C D E G
        {8, 77, 2},  {10, 76, 1}, {11, 74, 1},               // F E D
        {12, 74, 3}, {15, 71, 1},                            // D B
        {16, 72, 1}, {17, 76, 1}, {18, 79, 2},               // C E G
        {20, 81, 2}, {22, 79, 1}, {23, 76, 1},               // A G E
        {24, 77, 1}, {25, 76, 1}, {26, 74, 1}, {27, 71, 1},  // F E D B
        {28, 72, 4},                                         // C
    };
    for (const Note& n : kMelody) {
        AddNote(loop, n.beat * kBeat, n.beats * kBeat, Hertz(n.midi), 0.3, 0.9, 0.15);
    }
    double loudest = 0.0;
    for (const double s : loop) {
        loudest = std::max(loudest, std::abs(s));
    }
    // Quieter than the effects: the music sits under them.
    const double gain = 0.5 / loudest;
    std::vector<std::int16_t> pcm(loop.size(), 0);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        pcm[i] =
            static_cast<std::int16_t>(std::lround(std::clamp(loop[i] * gain, -1.0, 1.0) * 32767.0));
    }
    return pcm;
}

}  // namespace artgen
