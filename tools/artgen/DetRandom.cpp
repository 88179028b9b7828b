/*
 * Steps a 64-bit state and scrambles it into each output; every other method draws exactly one
 * such value per call.
 */
#include "DetRandom.h"

namespace artgen {

std::uint64_t DetRandom::NextU64() {
    // Unsigned arithmetic wraps modulo 2^64, so overflow here is well defined.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

double DetRandom::Unit() {
    // The top 53 bits fill a double's mantissa exactly.
    return static_cast<double>(NextU64() >> 11U) * (1.0 / 9007199254740992.0);
}

double DetRandom::Range(double lo, double hi) {
    return lo + (hi - lo) * Unit();
}

double DetRandom::Signed() {
    return Range(-1.0, 1.0);
}

}  // namespace artgen
