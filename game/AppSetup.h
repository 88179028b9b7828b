// What the game adds to the engine's runner: its name, its components, and the account, record
// and game services of the run on the transport the program hands in (the game never picks
// one), and with `bot` the bot player
// (game/bot/BotPlayer.h) after every frame, and the run book that records each run of a play
// scene (game/replay/RunBook.h). A headless run waits for the services between
// frames, as the bot does, so their completions land in the same frame on every machine. The
// app (app/grubtide) and the end-to-end tests share it; the command line that fills
// GameRunChoices is the app's.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/AppIdentity.h"
#include "engine/runner/Runner.h"
#include "services/Transport.h"

namespace grubtide {

// The game to the engine: the settings file "grubtide-settings", $GRUBTIDE_PREF_DIR, the
// folder ~/.local/share/grubtide, the window title "Grubtide".
[[nodiscard]] engine::AppIdentity GameIdentity();

// Makes the transport of a run's services once the run's preference folder is known. Throws
// std::runtime_error with a clear message when it cannot (the run then goes on without
// services, and says so in the log).
using TransportMaker =
    std::function<std::shared_ptr<services::Transport>(const std::filesystem::path& prefDir)>;

struct GameRunChoices {
    TransportMaker transport;  // empty: the run has no services
    bool sendsRuns = false;    // the transport reaches a server that checks runs
    bool bot = false;          // the game plays itself, seeded by the run's seed
    bool developer = false;    // the developer tools show (also with GRUBTIDE_DEVELOPER=1)
    std::string version = "unversioned";  // the build, as its run records name it
};

[[nodiscard]] engine::RunnerSetup MakeRunnerSetup(const GameRunChoices& choices = {});

}  // namespace grubtide
