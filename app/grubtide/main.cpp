// The grubtide executable: hands the command line to the engine's runner. See
// engine/runner/Runner.h for the options, or run grubtide --help.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runner/Runner.h"
#include "game/AppSetup.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string exeDir = engine::ExecutableDir();

    engine::RunnerSetup setup = grubtide::MakeRunnerSetup();
    // Installed next to the binary first; a build tree falls back to the source tree.
    setup.contentDirs = {exeDir.empty() ? "" : exeDir + "/../share/grubtide/content",
                         GRUBTIDE_SOURCE_CONTENT_DIR};
    setup.assetsDirs = {exeDir.empty() ? "" : exeDir + "/../share/grubtide/assets",
                        GRUBTIDE_BUILD_ASSETS_DIR};

    const engine::RunResult result = engine::Run(args, setup);
    if (!result.message.empty()) {
        std::FILE* out = result.exitCode == engine::kExitOk ? stdout : stderr;
        std::fputs(result.message.c_str(), out);
        if (result.message.back() != '\n') {
            std::fputc('\n', out);
        }
    }
    return result.exitCode;
}
