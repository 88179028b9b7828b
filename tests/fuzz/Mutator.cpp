/*
 * Turns corpus seeds into test inputs: Next copies a random seed, has MutateOnce edit it one to
 * four times, and cuts the result to the size limit. Each choice goes through Below to one
 * generator, so adding, removing or reordering a draw changes the inputs that follow.
 */
#include "Mutator.h"

#include <utility>

namespace grubtide::fuzz {

namespace {
// Inputs stay small: big inputs make each round slow without finding more.
constexpr std::size_t kMaxInputBytes = 64 * 1024;
}  // namespace

Mutator::Mutator(std::vector<std::string> seeds, std::vector<std::string> tokens,
                 std::uint64_t seed)
    : seeds_(std::move(seeds)), tokens_(std::move(tokens)), random_(seed) {}

// A plain remainder, since the standard fixes the output of mt19937_64 but not that of its
// distributions. A bound of 0 gives 0 without using up a draw.
std::size_t Mutator::Below(std::size_t bound) {
    return bound == 0 ? 0 : static_cast<std::size_t>(random_() % bound);
}

std::string Mutator::Next() {
    std::string input = seeds_[Below(seeds_.size())];
    const std::size_t rounds = 1 + Below(4);
    for (std::size_t i = 0; i < rounds; ++i) {
        MutateOnce(input);
    }
    if (input.size() > kMaxInputBytes) {
        input.resize(kMaxInputBytes);
    }
    return input;
}

void Mutator::MutateOnce(std::string& input) {
    // One past the end is included, so insertions can append; the other cases wrap or check it.
    const std::size_t at = Below(input.size() + 1);
    switch (Below(8)) {
        case 0:  // flip a bit
            if (!input.empty()) {
                input[at % input.size()] ^= static_cast<char>(1u << Below(8));
            }
            break;
        case 1:  // any byte
            input.insert(at, 1, static_cast<char>(Below(256)));
            break;
        case 2: {  // delete a run
            const std::size_t length = Below(16) + 1;
            if (at < input.size()) {
                input.erase(at, length);
            }
            break;
        }
        case 3:  // a token
        case 4:
            if (!tokens_.empty()) {
                input.insert(at, tokens_[Below(tokens_.size())]);
            }
            break;
        case 5: {  // repeat a run, for deep nesting and long lines
            const std::size_t length = Below(8) + 1;
            if (at < input.size()) {
                const std::string run = input.substr(at, length);
                // Drawing the power of two first favours short repeats: a draw of 3 gives 1 to 8
                // copies, the top draw of 11 up to 2048.
                const std::size_t times = 1 + Below(1u << Below(12));
                std::string repeated;
                for (std::size_t i = 0; i < times && repeated.size() < kMaxInputBytes; ++i) {
                    repeated += run;
                }
                input.insert(at, repeated);
            }
            break;
        }
        case 6: {  // splice in a piece of another seed
            const std::string& other = seeds_[Below(seeds_.size())];
            // An empty seed gives 0, which substr accepts.
            const std::size_t from = Below(other.size());
            input.insert(at, other.substr(from, Below(64) + 1));
            break;
        }
        default:  // replace a digit run by a token, where numbers are
            // Takes the first digit at or after `at`, even inside a number: "1500" with `at` 1 and
            // token "-1" becomes "1-1". Without a digit the input stays unchanged.
            for (std::size_t i = at; i < input.size(); ++i) {
                if (input[i] >= '0' && input[i] <= '9') {
                    std::size_t end = i;
                    while (end < input.size() && input[end] >= '0' && input[end] <= '9') {
                        ++end;
                    }
                    input.replace(i, end - i,
                                  tokens_.empty() ? "0" : tokens_[Below(tokens_.size())]);
                    break;
                }
            }
            break;
    }
}

}  // namespace grubtide::fuzz
