#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

// The game's background music: a light picnic tune in C major at 120 beats a minute, eight bars
// (16 s) of plucked bass, a marimba arpeggio and a soft flute-like melody, made to loop: what
// rings on past the last bar sounds over the first, so the loop has no seam. Mono 16-bit at
// kSampleRate, peak-normalized; equal calls give equal samples.
inline constexpr double kMusicSeconds = 16.0;
[[nodiscard]] std::vector<std::int16_t> SynthesizeMusic();

}  // namespace artgen
