/*
 * Expands one 64-bit seed into a repeatable stream: seeding fills the four state words, Next
 * scrambles them into 64 fresh bits, and the integer and floating-point draws reduce or scale what
 * Next returns. Every number drawn moves the same state on, so a replay must make the same calls
 * in the same order. Nothing here locks.
 */
#include "base/SeededRandom.h"

#include <cstdint>

namespace base {

namespace {

std::uint64_t Rotl(std::uint64_t x, int k) {
    // k must stay within 1..63, since shifting a 64-bit value by 64 is undefined; the callers use
    // 7 and 45.
    return (x << k) | (x >> (64 - k));
}

}  // namespace

std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

void SeededRandom::Seed(std::uint64_t seed) {
    for (auto& word : s_) {
        word = SplitMix64(seed);
    }
}

bool SeededRandom::SetState(const StateWords& state) {
    if ((state[0] | state[1] | state[2] | state[3]) == 0) {
        return false;
    }
    for (std::size_t i = 0; i < state.size(); ++i) {
        s_[i] = state[i];
    }
    return true;
}

std::uint64_t SeededRandom::Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17U;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

int SeededRandom::Range(int minInclusive, int maxExclusive) {
    // An empty range draws nothing, so the stream does not advance.
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                                 static_cast<std::int64_t>(minInclusive));
    // Rejection keeps the draw exactly uniform.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // For a span of 10 the limit ends in ...610, so the top six values are redrawn; keeping them
    // would favour 0 to 5.
    std::uint64_t r = Next();
    while (r >= limit) {
        r = Next();
    }
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                            static_cast<std::int64_t>(r % span));
}

float SeededRandom::Value() {
    return static_cast<float>(Next() >> 40U) / static_cast<float>(1U << 24U);
}

float SeededRandom::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

double SeededRandom::Unit() {
    // The top 53 bits fill a double's mantissa exactly.
    return static_cast<double>(Next() >> 11U) * (1.0 / 9007199254740992.0);
}

double SeededRandom::Uniform(double lo, double hi) {
    return lo + (hi - lo) * Unit();
}

}  // namespace base
