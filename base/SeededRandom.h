// Seeded random numbers, so tests, replays and generated art are exact. The generator is our
// own (xoshiro256**, seeded through SplitMix64), not the standard library's distributions,
// whose output differs between library versions.
#pragma once

#include <array>
#include <cstdint>

namespace base {

// One SplitMix64 step: advances `state` and returns the next number of its stream.
[[nodiscard]] std::uint64_t SplitMix64(std::uint64_t& state);

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);
    // The whole generator state, so a replay can start where a recorded run did. An all-zero
    // state (which xoshiro never leaves) is refused: SetState returns false and changes nothing.
    using StateWords = std::array<std::uint64_t, 4>;
    [[nodiscard]] StateWords State() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    [[nodiscard]] bool SetState(const StateWords& state);
    [[nodiscard]] std::uint64_t Next();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is
    // empty.
    [[nodiscard]] int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    [[nodiscard]] float Range(float minInclusive, float maxInclusive);
    [[nodiscard]] float Value();  // [0, 1), 24 bits
    // Uniform double in [lo, hi), 53 bits. (Not an overload of Range: Range(0, 8) would pick
    // the integer one.)
    [[nodiscard]] double Uniform(double lo, double hi);
    [[nodiscard]] double Unit();  // [0, 1), 53 bits

private:
    std::uint64_t s_[4] = {};
};

}  // namespace base
