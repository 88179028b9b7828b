// Runs the game headless through its own command line and takes the picture of its last frame:
// the moments the golden and accessibility tests look at.
#pragma once

#include <functional>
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

// A script that taps on the dropper's row, a food every 100 frames (past the 1.5 s cooldown)
// from frame 5, at five places near the middle, so that the pile grows and merges: 30 drops
// make a mid-game pile, about 145 fill the container to the lid.
[[nodiscard]] std::string DropScript(int count);

// Plays the moment in a fresh preference folder under `workDir` and returns the full-size
// picture (540 x 960); on failure an empty picture and *error. The folder starts with a fixed
// game-service player, so generated player names are the same on every run. With `dump`, the
// state dump of the last frame (the --dump text) is returned there too. With `lastFrame`, it is
// called with the engine after the last frame, before the picture of that frame is taken.
[[nodiscard]] Picture Shoot(const Moment& moment, const std::string& workDir, std::string* error,
                            std::string* dump = nullptr,
                            const std::function<void(engine::Engine&)>& lastFrame = {});

}  // namespace screens
