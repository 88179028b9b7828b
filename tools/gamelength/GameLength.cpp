/*
 * Plays games with a simulated player and turns the results into a text report. PlayGame sets up
 * an engine, steps it at a fixed frame time and feeds it either careless touches or the bot until
 * the game is over or the time limit is reached. Report takes the figures of many such games,
 * condenses each list with SpreadOf and formats it through Describe. Minutes are game time counted
 * in frames, not time on the clock.
 */
#include "GameLength.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "base/TempDir.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/AppSetup.h"
#include "game/GameComponents.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/bot/BotPlayer.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/loss/Bounds.h"

namespace grubtide::gamelength {

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Must agree with kFrame: 60 frames a second for 60 seconds. A change to one without the other
// skews every figure in minutes.
constexpr int kFramesPerMinute = 3600;
// The careless player: a drop every 100 frames, the finger held 30 frames of it, anywhere in an
// 80-unit band around the centre of the field.
constexpr int kCarelessEvery = 100;
constexpr int kCarelessHold = 30;
constexpr float kBandMin = 500.0f;
constexpr float kBandMax = 580.0f;
constexpr float kTouchScreenY = 900.0f;
// How often the tiers in play are looked at: twice a second is close enough.
constexpr int kTierLookEvery = 30;

// The active state of the panel held by Bounds is the sign of the end. With no Bounds object or no
// panel this stays false, and the game runs to the time limit.
bool GameOver(engine::Engine& e) {
    const auto* bounds = FindComponent<Bounds>(e, Objects::kBounds);
    return bounds != nullptr && bounds->panel && bounds->panel->ActiveSelf();
}

// The tiers of the foods in play (previews, which take no part in physics, left out).
std::array<bool, kTierCount + 1> TiersInPlay(engine::Engine& e) {
    // Indexed by the tier itself, hence the extra slot; slot 0 stays false.
    std::array<bool, kTierCount + 1> seen{};
    for (const engine::GameObject* o : e.FindAllInLayer(e.NameToLayer(Layers::kFood))) {
        const auto* body = o->GetComponent<engine::Rigidbody2D>();
        const int tier = TierOfTag(o->tag);
        // Objects whose tag gives no tier are skipped, and so are foods already being destroyed,
        // which would otherwise still count.
        if (tier > 0 && body != nullptr && body->Simulated() && !o->IsDestroying()) {
            seen[static_cast<size_t>(tier)] = true;
        }
    }
    return seen;
}

std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Median, then the middle half in square brackets, then the full range in round ones, as in "120
// [100-140] (80-200)".
std::string Describe(const Spread& s, int decimals) {
    return Fixed(s.median, decimals) + " [" + Fixed(s.p25, decimals) + "-" +
           Fixed(s.p75, decimals) + "] (" + Fixed(s.min, decimals) + "-" + Fixed(s.max, decimals) +
           ")";
}

}  // namespace

const char* PolicyName(Policy policy) {
    return policy == Policy::Careless ? "careless" : "aimed";
}

// Plays one game from start to finish and returns its figures. Content or a scene that fails to
// load throws std::runtime_error, with the loader's own message at the end.
GameFigures PlayGame(const GameSpec& spec) {
    engine::Log::SetStderr(false);
    const base::TempDir pref("game-length");  // a preference folder of its own, gone after
    engine::EngineConfig config;
    config.app = GameIdentity();
    config.seed = spec.seed;
    config.prefDir = pref.Path().string();
    // Declared after pref, so the engine is destroyed first and its preference folder is still
    // there until then.
    engine::Engine e(config);
    // Registration comes before loading, since Content::Load is handed this registry.
    RegisterGameComponents(e.Registry());
    std::string error;
    auto content = engine::Content::Load(spec.contentDir, e.Registry(), &error);
    if (content == nullptr) {
        throw std::runtime_error("content " + spec.contentDir + ": " + error);
    }
    e.SetContent(std::move(content));
    if (!e.LoadSceneNow(spec.scene, &error)) {
        throw std::runtime_error("scene \"" + spec.scene + "\": " + error);
    }

    // Stays null for the careless policy, which touches the screen directly in the loop.
    std::unique_ptr<BotPlayer> bot;
    if (spec.policy == Policy::Aimed) {
        bot = std::make_unique<BotPlayer>(
            spec.seed, BotPlayer::Options{BotPlayer::Style::Aim, /*sideTrips=*/false});
    }
    engine::Random finger(spec.seed * 7919 + 17);  // the careless finger's own stream

    GameFigures figures;
    figures.seed = spec.seed;
    // The fraction is dropped: 2.5 minutes make 9000 frames. A limit of zero or less plays no
    // frame at all.
    const auto maxFrames = static_cast<long>(spec.maxMinutes * kFramesPerMinute);
    long frame = 0;
    while (frame < maxFrames) {
        // Counted before the frame runs, so after the loop the value is the number of frames
        // played, whether the game ended or time ran out.
        ++frame;
        if (spec.policy == Policy::Careless) {
            const long phase = frame % kCarelessEvery;
            // Press on frame 1, release on 31, press again on 101: one drop attempt every 100
            // frames. Each press draws a new x from the finger's own stream.
            if (phase == 1) {
                e.GetInput().PointerDown(0, {finger.Range(kBandMin, kBandMax), kTouchScreenY});
            } else if (phase == 1 + kCarelessHold) {
                e.GetInput().PointerUp(0);
            }
        }
        // The careless touch is queued before the frame that should see it, whereas the bot gets
        // its turn once the frame is finished.
        e.Frame(kFrame);
        if (bot != nullptr) {
            bot->AfterFrame(e);
        }
        // Looks fall on frames 30, 60, 90 and so on, so a tier that comes and goes between two
        // looks is missed, and the times recorded are multiples of 1/120 minute.
        if (frame % kTierLookEvery == 0) {
            const auto seen = TiersInPlay(e);
            const double minutes = static_cast<double>(frame) / kFramesPerMinute;
            int distinct = 0;
            for (int t = 1; t <= kTierCount; ++t) {
                if (seen[static_cast<size_t>(t)]) {
                    ++distinct;
                    figures.topTier = std::max(figures.topTier, t);
                }
            }
            // A negative value means not seen yet, so only the first sighting is stored. topTier
            // is the best of all looks so far, while distinct below counts this look alone.
            if (figures.tierSixMinutes < 0 && figures.topTier >= 6) {
                figures.tierSixMinutes = minutes;
            }
            if (figures.sixAtOnceMinutes < 0 && distinct >= 6) {
                figures.sixAtOnceMinutes = minutes;
            }
        }
        // Checked after the tier look, so a look that falls on the last frame still counts.
        if (GameOver(e)) {
            figures.ended = true;
            break;
        }
    }
    figures.minutes = static_cast<double>(frame) / kFramesPerMinute;
    // Drops and score are read once, at the end. If a component isn't found, its figure keeps its
    // initial value.
    if (const auto* drop = FindComponent<FoodDrop>(e, Objects::kCapsule)) {
        figures.drops = drop->Drops();
    }
    if (const auto* score = FindComponent<Score>(e, Objects::kScoreHeading)) {
        figures.score = score->score;
    }
    return figures;
}

// Takes the values by copy because it sorts them; the caller's order is untouched. An empty list
// gives a default Spread.
Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    // Linear interpolation between the closest ranks.
    auto quantile = [&](double q) {
        // For 10, 20, 30, 40 the lower quartile has position 0.25 * 3 = 0.75, three quarters of
        // the way from 10 to 20: 17.5. The median has position 1.5 and gives 25.
        const double pos = q * static_cast<double>(values.size() - 1);
        const auto lo = static_cast<size_t>(pos);
        // The clamp keeps the index in range when lo is the last element, as with a single value,
        // where every quantile is that value.
        const size_t hi = std::min(lo + 1, values.size() - 1);
        return values[lo] + (values[hi] - values[lo]) * (pos - static_cast<double>(lo));
    };
    s.median = quantile(0.5);
    s.p25 = quantile(0.25);
    s.p75 = quantile(0.75);
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::string Report(Policy policy, const std::vector<GameFigures>& games) {
    std::vector<double> drops;
    std::vector<double> minutes;
    std::vector<double> scores;
    std::vector<double> tops;
    int ended = 0;
    int tierSixBy2 = 0;
    int sixAtOnceBy2 = 0;
    for (const GameFigures& g : games) {
        drops.push_back(g.drops);
        minutes.push_back(g.minutes);
        scores.push_back(g.score);
        tops.push_back(g.topTier);
        ended += g.ended ? 1 : 0;
        // Games that never got there hold a negative time and must be ruled out first, or they
        // would pass as under two minutes. Exactly 2.0 counts as within.
        tierSixBy2 += (g.tierSixMinutes >= 0 && g.tierSixMinutes <= 2.0) ? 1 : 0;
        sixAtOnceBy2 += (g.sixAtOnceMinutes >= 0 && g.sixAtOnceMinutes <= 2.0) ? 1 : 0;
    }
    const std::string n = std::to_string(games.size());
    std::string out;
    out += std::string(PolicyName(policy)) + ": " + n + " games, " + std::to_string(ended) +
           " ended by a game over (the rest hit the time limit)\n";
    out += "  drops    " + Describe(SpreadOf(drops), 0) + "\n";
    out += "  minutes  " + Describe(SpreadOf(minutes), 1) + "\n";
    out += "  score    " + Describe(SpreadOf(scores), 0) + "\n";
    out += "  top tier " + Describe(SpreadOf(tops), 0) + "\n";
    // These are shares of all games played, including those that ended before two minutes were up.
    out += "  tier 6 within 2 minutes in " + std::to_string(tierSixBy2) + "/" + n +
           " games; six tiers in play at once within 2 minutes in " + std::to_string(sixAtOnceBy2) +
           "/" + n + "\n";
    return out;
}

}  // namespace grubtide::gamelength
