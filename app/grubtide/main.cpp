// The grubtide executable: hands the command line to the engine's runner. See engine/Runner.h
// for the options, or run grubtide --help.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Runner.h"
#include "engine/Settings.h"
#include "game/GameComponents.h"
#include "game/accounts/Services.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string exeDir = engine::ExecutableDir();

    engine::RunnerSetup setup;
    // Installed next to the binary first; a build tree falls back to the source tree.
    setup.contentDirs = {exeDir.empty() ? "" : exeDir + "/../share/grubtide/content",
                         GRUBTIDE_SOURCE_CONTENT_DIR};
    setup.assetsDirs = {exeDir.empty() ? "" : exeDir + "/../share/grubtide/assets",
                        GRUBTIDE_BUILD_ASSETS_DIR};
    setup.registerComponents = grubtide::RegisterGameComponents;

    // The account, record and game services of the run: grubtide-server at --backend, else
    // the same server logic in-process on a SQLite file in the preference folder.
    std::unique_ptr<grubtide::Services> services;
    setup.onEngineCreated = [&services](engine::Engine& engine,
                                        const engine::RunnerOptions& options) {
        grubtide::ServicesOptions o;
        o.backendUrl = options.backendUrl;
        o.prefDir = options.prefDir.empty() ? engine::Settings::DefaultDir() : options.prefDir;
        o.deviceId = engine.DeviceId();
        try {
            services = grubtide::Services::Create(o);
        } catch (const std::exception& e) {
            // Play goes on without accounts; BackendInit reports its dependency check.
            engine::Log::Error(std::string("Backend services unavailable: ") + e.what());
            return;
        }
        services->Gate()->Attach(engine);
        grubtide::Services::SetCurrent(services.get());
    };
    setup.onEngineDestroying = [&services](engine::Engine&) {
        if (services != nullptr) {
            services->Gate()->Detach();
            services->Shutdown();
        }
    };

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
