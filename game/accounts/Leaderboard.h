// The game's leaderboard at the game service: show its screen, post a score.
//
// LeaderboardPost reports the fixed score 100, as the menu's button always has. The end panel
// reports a new high score it stored with ReportHighScore, so the leaderboard holds real
// scores; the leaderboard keeps each player's best. Posts go through the durable outbox
// (ScorePosts.h), so a post that fails is sent later, also after a restart. With an e-mail
// account signed in, posts and the listing speak for that account. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Text;
}

namespace grubtide {

class Leaderboard : public engine::Component {
public:
    engine::Ref<engine::Text> text;  // set by the scene; no operation uses it

    void Reflect(engine::Fields& f) override;

    // Shows the leaderboard screen (a LeaderboardScreen of the loaded scenes) loading, then
    // with the best scores; when they cannot be had it says so, offers a retry and logs a
    // warning with the reason. Without a screen in the scenes nothing shows.
    void ShowLeaderboardUI();
    // Shows a verified board ("endless", "pizza", "braai", "daily" for today's) the same way,
    // with the player's own best and rank and their run being checked.
    void ShowBoard(const std::string& board);
    // The menu's button: the Endless verified board when the game has a server that checks
    // runs, else (offline) the game service's board, the only one there is.
    void OpenLeaderboard();
    // Shows the board of the tab shown last again (the screen's retry).
    void Retry();
    // Reports 100; logs "Score added to Leaderboard" once it arrives, or "Score failed to add
    // Leaderboard" with a warning why.
    void LeaderboardPost();

    // Reports `score` (a new high score the end panel stored) with the same log lines. Needs
    // no Leaderboard in the scene; without services it logs the failure line.
    static void ReportHighScore(const engine::Engine& engine, int score);

private:
    std::string shown_;  // the tab shown last: "" for the game service's board
};

}  // namespace grubtide
