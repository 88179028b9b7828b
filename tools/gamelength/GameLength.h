// Measures how long games last on the current content, so a change to the food sizes, the
// container or the physics can be judged by numbers: drops and minutes until the first game
// over, and how soon the box shows its sixth tier.
//
// Two ways of playing, both headless at 60 frames per second and seeded:
//   careless: a drop every 100 frames, the finger anywhere in an 80-unit band at the centre;
//   aimed:    the bot player in its aimed style (over a resting food of the held tier, abilities
//             fired when full), with no pauses or banner taps.
// A game ends at its first game over (the end panel shows) or at the time limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grubtide::gamelength {

enum class Policy { Careless, Aimed };

[[nodiscard]] const char* PolicyName(Policy policy);

struct GameSpec {
    std::string contentDir;
    std::string scene = "TestScene";
    std::uint64_t seed = 1;
    Policy policy = Policy::Careless;
    double maxMinutes = 30.0;  // a game still going then is cut off (ended stays false)
};

struct GameFigures {
    std::uint64_t seed = 0;
    bool ended = false;  // a game over, rather than the time limit
    int drops = 0;
    double minutes = 0.0;  // game time until the game over
    int score = 0;
    int topTier = 0;               // highest tier seen in play
    double tierSixMinutes = -1.0;  // when a tier-6 food first appeared; < 0: never
    double sixAtOnceMinutes = -1;  // when six different tiers were first in play together
};

// Plays one game. Throws std::runtime_error when the content or the scene cannot be loaded.
[[nodiscard]] GameFigures PlayGame(const GameSpec& spec);

// Median and spread of a set of values.
struct Spread {
    double median = 0.0;
    double p25 = 0.0;
    double p75 = 0.0;
    double min = 0.0;
    double max = 0.0;
};
[[nodiscard]] Spread SpreadOf(std::vector<double> values);

// A table of the games of one policy: drops, minutes, tiers, as median [quartiles] (range).
[[nodiscard]] std::string Report(Policy policy, const std::vector<GameFigures>& games);

}  // namespace grubtide::gamelength
