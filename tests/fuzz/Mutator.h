// A small deterministic mutator for the seeded mutation loop: the same seed gives the same
// inputs on every machine, so a failure in CI replays exactly.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace grubtide::fuzz {

class Mutator {
public:
    // `seeds` must not be empty; `tokens` are spliced in whole (keywords, delimiters, edge
    // numbers, bad UTF-8) so mutations reach past the first syntax check.
    Mutator(std::vector<std::string> seeds, std::vector<std::string> tokens, std::uint64_t seed);

    // The next input: a seed with one to four mutations applied.
    [[nodiscard]] std::string Next();

private:
    void MutateOnce(std::string& input);
    [[nodiscard]] std::size_t Below(std::size_t bound);

    std::vector<std::string> seeds_;
    std::vector<std::string> tokens_;
    std::mt19937_64 random_;
};

}  // namespace grubtide::fuzz
