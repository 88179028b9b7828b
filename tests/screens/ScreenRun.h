// Runs the game headless through its own command line and takes the picture of its last frame:
// the moments the golden and accessibility tests look at.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Picture.h"

namespace engine {
class Engine;
}

namespace screens {

struct Moment {
    std::string name;    // also the golden file's name
    std::string scene;   // empty: the menu (build index 0)
    std::string script;  // input script text
    int frames = 10;
    std::vector<std::string> extraArgs;
};

// A screen a player meets: the moment that shows it, after `before` when there is one, played
// first in the same preference folder (a game left at its last frame is saved: what the menu's
// Continue needs).
struct PlayerScreen {
    Moment moment;
    std::optional<Moment> before;
};

// A script that taps on the dropper's row, a food every 100 frames (past the 1.5 s cooldown)
// from frame 5, at five places near the middle, so that the pile grows and merges: 30 drops
// make a mid-game pile, about 145 fill the container to the lid.
[[nodiscard]] std::string DropScript(int count);

// Every screen a player meets, at a moment where its controls and texts have settled: the
// menu and each of its panels, the account panel signed out (both forms), signed in and with
// its connection details open, the leaderboard empty and with a score, the settings, each play
// scene, the pause panel, the restart question, the end panel, and the menu offering a saved game.
// What the readability tests (text contrast, sizes of controls and texts) look at.
[[nodiscard]] std::vector<PlayerScreen> PlayerScreens();

// Plays the moment in a fresh preference folder under `workDir` and returns the full-size
// picture (540 x 960); on failure an empty picture and *error. The folder starts with a fixed
// game-service player, so generated player names are the same on every run. With `dump`, the
// state dump of the last frame (the --dump text) is returned there too. With `lastFrame`, it is
// called with the engine after the last frame, before the picture of that frame is taken.
[[nodiscard]] Picture Shoot(const Moment& moment, const std::string& workDir, std::string* error,
                            std::string* dump = nullptr,
                            const std::function<void(engine::Engine&)>& lastFrame = {});
// The same for a player's screen: its `before`, then its moment.
[[nodiscard]] Picture ShootScreen(const PlayerScreen& screen, const std::string& workDir,
                                  std::string* error,
                                  const std::function<void(engine::Engine&)>& lastFrame = {});

}  // namespace screens
