// What the game adds to the engine's runner: its components, and the account, record and game
// services of the run (grubtide-server at --backend, else the same server logic in-process on a
// SQLite file in the preference folder), and with --bot the bot player (game/bot/BotPlayer.h) after
// every frame. The app and the end-to-end tests share it.
#pragma once

#include "engine/runner/Runner.h"

namespace grubtide {

[[nodiscard]] engine::RunnerSetup MakeRunnerSetup();

}  // namespace grubtide
