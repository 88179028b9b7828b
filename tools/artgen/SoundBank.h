#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace artgen {

inline constexpr int kSampleRate = 44100;

// The game's sounds, by name: "munch" (a merge: a chewy, crunchy bite), "drop" (a soft pop
// and whoosh), "explosion" (a boom), "click" (a button), "lose" (sad falling notes), "poof".
inline constexpr std::string_view kSoundNames[] = {"munch", "drop", "explosion",
                                                   "click", "lose", "poof"};

// Synthesizes one sound as mono 16-bit samples at kSampleRate, peak-normalized, with soft
// edges so it never clicks. Noise comes from fixed seeds: equal calls give equal samples.
// Throws std::invalid_argument for an unknown name.
[[nodiscard]] std::vector<std::int16_t> SynthesizeSound(std::string_view name);

}  // namespace artgen
