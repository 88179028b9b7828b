// The game playing itself (grubtide --bot): after every frame it looks at the scene through the
// scene contract and feeds the next touch or click, as a player would.
//   menu: now and then signs up, logs in or out, opens the credits or the leaderboard, toggles
//         the sound; then opens the play panel and picks a mode.
//   play: aims over a resting food of the dropper's tier (else at random inside the container),
//         holds the touch until the dropper is there and releases; fires an ability whose bar is
//         full; sometimes pauses, then resumes, restarts or goes to the menu; shows the banner;
//         in half the games leaves through the pause panel after a few dozen drops.
//   end panel: watches an ad, continues, retries or goes to the menu.
//   full-screen ad: closes it after a while (early: skipped, late: watched).
// Options fix the style and leave out the pauses and banner taps, for measuring the length of
// games (tools/gamelength). Every choice comes from its own generator seeded by the run's seed,
// and the bot waits a number
// of frames, never real time; between frames it also waits until the services (accounts,
// records, leaderboard) have finished their work, so their completions land in the same frame
// every time. The same seed replays the same run.
//
// It also keeps the soak figures and writes them to the device log, each line starting "Bot: ":
// at the start of each game (a play scene loaded, or reloaded by a retry or a restart)
//   Bot: game <n> in "<scene>": <a> scene objects, <b> kept, <rss> kB resident
// (objects of the play scene, and objects kept across loads)
// and when the run ends (Finish), per play scene it saw
//   Bot: best score in "<scene>": <best>, stored <stored>
// with an error line "Bot: stored high score ..." when the two differ.
//
// Main thread only; one BotPlayer per run, for one engine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {
class Engine;
}

namespace grubtide {

class BotPlayer {
public:
    // How a game is played: aimed merges, scattered drops, or careless, hasty drops, now and
    // then aimed past a wall (where the dropper stops at the wall).
    enum class Style { Aim, Scatter, Careless };
    struct Options {
        std::optional<Style> style;  // every game in this style; none: drawn per game
        bool sideTrips = true;       // pauses and banner taps between drops
    };

    explicit BotPlayer(std::uint64_t seed);
    BotPlayer(std::uint64_t seed, Options options);

    // Looks at the frame that just ran and queues the next input (RunnerSetup::afterFrame).
    void AfterFrame(engine::Engine& engine);
    // After Engine::Shutdown (the quit hooks have stored the last game): logs the best scores
    // seen against the stored high scores.
    void Finish(engine::Engine& engine);

    [[nodiscard]] int Games() const { return games_; }
    // The best score seen per play scene name.
    [[nodiscard]] const std::map<std::string, int>& BestScores() const { return best_; }

private:
    void Observe(engine::Engine& engine);
    void ActInMenu(engine::Engine& engine);
    void ActInPlay(engine::Engine& engine);
    void ActOnEndPanel(engine::Engine& engine);
    void ActWhilePaused(engine::Engine& engine);
    void ActOnAd(engine::Engine& engine);
    void AccountAction(engine::Engine& engine);
    // Starts a drop: a touch down over the target, held until the dropper has followed.
    void StartDrop(engine::Engine& engine);
    void StepTouch(engine::Engine& engine);
    [[nodiscard]] float AimX(engine::Engine& engine);
    // Clicks the active, reachable button of that name; false when there is none or it did not
    // fire. A held engine takes taps only on the holder's controls.
    bool Click(engine::Engine& engine, std::string_view name);
    void SetText(engine::Engine& engine, std::string_view name, const std::string& text);
    void Wait(int minFrames, int maxFrames);
    [[nodiscard]] bool Chance(float p);

    Options options_;
    engine::Random random_;
    Style style_ = Style::Aim;
    std::string email_;
    std::int64_t frame_ = 0;
    std::int64_t nextAction_ = 0;  // no action before this frame
    // The touch in progress: down at touchX_, released at releaseFrame_.
    bool touching_ = false;
    float touchX_ = 0.0f;
    std::int64_t releaseFrame_ = 0;
    // Scene tracking: the handle of the last seen load and when the game there is counted.
    int sceneHandle_ = 0;
    std::int64_t countAt_ = -1;
    // Drops (releases) in this game, and after how many the bot leaves it (-1: never).
    int gameDrops_ = 0;
    int patience_ = -1;
    bool leaving_ = false;  // paused to restart or go to the menu
    std::string sceneName_;
    int games_ = 0;
    // A full-screen ad is closed at this frame (set when it is first seen).
    std::int64_t closeAdAt_ = -1;
    bool signedUp_ = false;
    bool signedIn_ = false;
    std::map<std::string, int> best_;
};

}  // namespace grubtide
