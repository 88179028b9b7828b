/*
 * Builds a WAV file in memory: a fixed 44-byte header whose sizes are worked out from the sample
 * count, followed by the samples. The Put helpers append in file order, so the order of calls is
 * the file layout.
 */
#include "WavEncoder.h"

#include <string_view>

namespace artgen {

namespace {

void PutTag(std::vector<unsigned char>& out, std::string_view tag) {
    // One byte at a time: GCC 12 misreports a range insert into a reserved vector as overflow.
    for (const char c : tag) {
        out.push_back(static_cast<unsigned char>(c));
    }
}

void PutU16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFFU));
    out.push_back(static_cast<unsigned char>((value >> 8U) & 0xFFU));
}

// Lowest byte first: 44100 is 0xAC44 and goes out as 44 AC 00 00.
void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (unsigned shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFFU));
    }
}

}  // namespace

std::vector<unsigned char> EncodeWav(const std::vector<std::int16_t>& samples, int sampleRate) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBitsPerSample = 16;
    constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);

    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. 100 samples
    // give 200 data bytes, 236 here and a file of 244.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // Length of the format block's body, the six fields up to kBitsPerSample.
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, kChannels);
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * kBlockAlign);
    PutU16(out, kBlockAlign);
    PutU16(out, kBitsPerSample);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (const std::int16_t sample : samples) {
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
        PutU16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

}  // namespace artgen
