// Seeded random numbers, so tests and replays are exact. The generator is our own
// (xoshiro256**), not the standard library's distributions, whose output differs between
// library versions.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);
    [[nodiscard]] std::uint64_t Next();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is
    // empty.
    [[nodiscard]] int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    [[nodiscard]] float Range(float minInclusive, float maxInclusive);
    [[nodiscard]] float Value();  // [0, 1)

private:
    std::uint64_t s_[4] = {};
};

}  // namespace engine
