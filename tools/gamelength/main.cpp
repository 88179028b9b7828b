// grubtide-game-length: how long games last on the current content (see GameLength.h).
//
//   grubtide-game-length [--content DIR] [--scene NAME] [--seeds N] [--first-seed S]
//                        [--policy careless|aimed|both] [--max-minutes M] [--each]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "GameLength.h"

namespace {

using grubtide::gamelength::GameFigures;
using grubtide::gamelength::GameSpec;
using grubtide::gamelength::Policy;

// Printed to stdout for --help, but to stderr after a bad argument, so an error never mixes with
// the report.
constexpr const char* kUsage =
    "usage: grubtide-game-length [--content DIR] [--scene NAME] [--seeds N] [--first-seed S]\n"
    "                            [--policy careless|aimed|both] [--max-minutes M] [--each]\n"
    "Plays headless games on the content until their first game over and reports drops,\n"
    "minutes, score and tiers as median [quartiles] (range) over the seeds.\n";

// Returns the exit code as well as printing, so main can write return Fail(...). Code 2 means a
// bad command line; a game that throws gives 1.
int Fail(const std::string& message) {
    std::fprintf(stderr, "grubtide-game-length: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Accepts text only if strtod consumes all of it and the result is above zero: "9" passes, while
// "9x", "0" and "-3" are refused. The copy into a string is needed because strtod wants a
// terminating null, which a string_view does not promise. out is written even when the result is
// false.
bool ParseNumber(std::string_view text, double& out) {
    const std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && out > 0;
}

// One game as a line for --each. A tier time of -1.0 min means the event never happened in that
// game.
std::string Line(const GameFigures& g) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "  seed %llu: %d drops, %.1f min%s, score %d, top tier %d, tier 6 at %.1f min, "
                  "six at once at %.1f min\n",
                  static_cast<unsigned long long>(g.seed), g.drops, g.minutes,
                  g.ended ? "" : " (time limit)", g.score, g.topTier, g.tierSixMinutes,
                  g.sixAtOnceMinutes);
    return buf;
}

}  // namespace

// Settles all the options before any game starts, then plays and reports one policy at a time.
int main(int argc, char** argv) {
    GameSpec base;
    base.contentDir = GRUBTIDE_SOURCE_CONTENT_DIR;
    double seeds = 9;
    double firstSeed = 1;
    std::string policy = "both";
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop's own ++i
        // then steps past it. At the end of the list it returns false and leaves out alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--each") {
            each = true;
        } else if (arg == "--content" || arg == "--scene" || arg == "--policy") {
            if (!value(v)) {
                return Fail(std::string(arg) + " needs a value");
            }
            (arg == "--content" ? base.contentDir : arg == "--scene" ? base.scene : policy) = v;
        } else if (arg == "--seeds" || arg == "--first-seed" || arg == "--max-minutes") {
            // The number options share this one double, and the chosen setting is assigned only
            // after the parse succeeds.
            double n = 0;
            if (!value(v) || !ParseNumber(v, n)) {
                return Fail(std::string(arg) + " needs a positive number");
            }
            (arg == "--seeds" ? seeds : arg == "--first-seed" ? firstSeed : base.maxMinutes) = n;
        } else {
            return Fail("unknown argument " + std::string(arg));
        }
    }
    std::vector<Policy> policies;
    if (policy == "careless" || policy == "both") {
        policies.push_back(Policy::Careless);
    }
    if (policy == "aimed" || policy == "both") {
        policies.push_back(Policy::Aimed);
    }
    // An unknown policy name matches neither test above and ends up here with an empty list.
    if (policies.empty()) {
        return Fail("--policy is careless, aimed or both");
    }
    // The last seed is inclusive: 9 seeds from 1 print as 1 to 9.
    std::printf("game length in \"%s\", seeds %.0f to %.0f, content %s\n", base.scene.c_str(),
                firstSeed, firstSeed + seeds - 1, base.contentDir.c_str());
    try {
        for (const Policy p : policies) {
            std::vector<GameFigures> games;
            for (int s = 0; s < static_cast<int>(seeds); ++s) {
                GameSpec spec = base;
                spec.policy = p;
                // Each policy plays the same run of seeds, so their tables cover the same set.
                spec.seed = static_cast<std::uint64_t>(firstSeed) + static_cast<std::uint64_t>(s);
                games.push_back(grubtide::gamelength::PlayGame(spec));
                // The carriage return redraws the count in place, and stderr keeps it out of a
                // redirected report.
                std::fprintf(stderr, "\r%s: %d/%d games", grubtide::gamelength::PolicyName(p),
                             s + 1, static_cast<int>(seeds));
            }
            std::fputs("\n", stderr);
            std::fputs(grubtide::gamelength::Report(p, games).c_str(), stdout);
            if (each) {
                for (const GameFigures& g : games) {
                    std::fputs(Line(g).c_str(), stdout);
                }
            }
        }
    } catch (const std::exception& e) {
        // One exception ends the whole run. A policy already finished has its table printed, but
        // the games of the current one are dropped.
        std::fprintf(stderr, "grubtide-game-length: %s\n", e.what());
        return 1;
    }
    return 0;
}
