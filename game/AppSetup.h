// What the game adds to the engine's runner: its name, its components, and the account, record
// and game services of the run (grubtide-server at backendUrl, else the same server logic
// in-process on a SQLite file in the preference folder), and with `bot` the bot player
// (game/bot/BotPlayer.h) after every frame, and the run book that records each run of a play
// scene (game/replay/RunBook.h). A headless run waits for the services between
// frames, as the bot does, so their completions land in the same frame on every machine. The
// app (app/grubtide) and the end-to-end tests share it; the command line that fills
// GameRunChoices is the app's.
#pragma once

#include <string>

#include "engine/core/AppIdentity.h"
#include "engine/runner/Runner.h"

namespace grubtide {

// The game to the engine: the settings file "grubtide-settings", $GRUBTIDE_PREF_DIR, the
// folder ~/.local/share/grubtide, the window title "Grubtide".
[[nodiscard]] engine::AppIdentity GameIdentity();

struct GameRunChoices {
    std::string backendUrl;               // empty: the embedded, offline services
    bool bot = false;                     // the game plays itself, seeded by the run's seed
    std::string version = "unversioned";  // the build, as its run records name it
};

[[nodiscard]] engine::RunnerSetup MakeRunnerSetup(const GameRunChoices& choices = {});

}  // namespace grubtide
