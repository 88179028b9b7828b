// The grubtide executable's command line: parsing, the usage text, and a whole run as main()
// makes it. Kept out of main() so tests run it with an argument list and read the exit code and
// message, without starting a process.
//
//   grubtide [--headless] [--scene NAME] [--frames N] [--seed S] [--script FILE] [--log FILE]
//            [--dump FILE] [--screenshot FILE] [--backend URL] [--content DIR] [--assets DIR]
//            [--pref-dir DIR] [--bot] [--developer] [--watch LINK|FILE] [--help]
//            [--version]
//
// The conventions of base/cli/CommandLine.h: options take their value as the next argument or
// after '=' (--frames=600); each may be given once. Exit codes: 0 the run ended (after --frames
// frames, or when the game quit or the window closed), --help or --version; 1 the run failed
// (content, scene, unreadable script, unwritable output); 2 bad arguments (the message then
// ends with the usage). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/cli/CommandLine.h"
#include "engine/runner/Runner.h"

namespace grubtide {

struct GameOptions {
    engine::RunnerOptions run;
    std::string backendUrl;  // empty: the embedded, offline services
    bool bot = false;        // the game plays itself, seeded by --seed
    bool developer = false;  // the developer tools show
    std::string watch;       // a verified run to watch (Watch.h): a watch page's link or a file
};

inline constexpr std::int64_t kMaxFrames = 1'000'000'000'000;

[[nodiscard]] std::string Usage();
// Parses arguments (without the program name) into *options. With --help, --version or a bad
// argument the result holds the exit code and message to stop with, and *options is untouched.
[[nodiscard]] cli::Parsed ParseArgs(std::span<const std::string> args, GameOptions* options);
// Parses, sets up the game (MakeRunnerSetup, the SDL window, the default content and asset
// folders) and runs: what main() does. `adjust`, if given, changes the setup before the run
// (tests point the content folders at the source tree). The message goes to stdout for --help
// and --version, else to stderr.
[[nodiscard]] engine::RunResult RunGame(
    std::span<const std::string> args,
    const std::function<void(engine::RunnerSetup&)>& adjust = {});

}  // namespace grubtide
