#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

// A mono 16-bit PCM WAV file (RIFF, 44-byte header, little-endian) holding `samples`.
[[nodiscard]] std::vector<unsigned char> EncodeWav(const std::vector<std::int16_t>& samples,
                                                   int sampleRate);

}  // namespace artgen
