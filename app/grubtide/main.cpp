// The grubtide executable: hands the command line to the game's runner. See GameCommandLine.h
// for the options, or run grubtide --help.
#include <cstdio>
#include <string>
#include <vector>

#include "GameCommandLine.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const engine::RunResult result = grubtide::RunGame(args);
    if (!result.message.empty()) {
        std::FILE* out = result.exitCode == engine::kExitOk ? stdout : stderr;
        std::fputs(result.message.c_str(), out);
        if (result.message.back() != '\n') {
            std::fputc('\n', out);
        }
    }
    return result.exitCode;
}
