#pragma once

#include <cstdint>

namespace artgen {

// SplitMix64: a tiny generator with a fixed algorithm, so a seed gives the same numbers on
// every build and platform (std::uniform_*_distribution makes no such promise).
class DetRandom {
public:
    explicit DetRandom(std::uint64_t seed) : state_(seed) {}

    [[nodiscard]] std::uint64_t NextU64();
    // Uniform in [0, 1).
    [[nodiscard]] double Unit();
    // Uniform in [lo, hi).
    [[nodiscard]] double Range(double lo, double hi);
    // Uniform in [-1, 1): white noise samples.
    [[nodiscard]] double Signed();

private:
    std::uint64_t state_ = 0;
};

}  // namespace artgen
