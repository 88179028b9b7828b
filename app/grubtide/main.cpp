// The grubtide executable: hands the command line to the game's runner. See GameCommandLine.h
// for the options, or run grubtide --help.
#include <cstdio>
#include <string>
#include <vector>

#include "GameCommandLine.h"

#ifdef __EMSCRIPTEN__
#include "engine/web/BrowserPlatform.h"

namespace {

// In the browser a window run is the page: its canvas, its storage, its animation frames.
void UseThePage(engine::RunnerSetup& setup) {
    setup.windowPlatform = [title = setup.app.title](const engine::RunnerOptions& run,
                                                     std::string* /*error*/) {
        engine::WindowOptions window;
        window.title = title;
        window.assetsDir = run.assetsDir;
        return engine::CreateBrowserPlatform(window, run.prefDir);
    };
    setup.windowFrames = engine::RunInBrowser;
    // Where the page's data file puts them (cmake/WebSite.cmake); headless runs under Node.js
    // name their folders on the command line.
    setup.contentDirs.push_back("/content");
    setup.assetsDirs.push_back("/assets");
}

}  // namespace
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef __EMSCRIPTEN__
    const engine::RunResult result = grubtide::RunGame(args, UseThePage);
#else
    const engine::RunResult result = grubtide::RunGame(args);
#endif
    if (!result.message.empty()) {
        std::FILE* out = result.exitCode == engine::kExitOk ? stdout : stderr;
        std::fputs(result.message.c_str(), out);
        if (result.message.back() != '\n') {
            std::fputc('\n', out);
        }
    }
    return result.exitCode;
}
