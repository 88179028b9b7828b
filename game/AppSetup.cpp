#include "game/AppSetup.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/GameComponents.h"
#include "game/accounts/Services.h"

namespace grubtide {

engine::RunnerSetup MakeRunnerSetup() {
    engine::RunnerSetup setup;
    setup.registerComponents = RegisterGameComponents;
    // One run's services, shared by the two hooks that start and stop them.
    auto services = std::make_shared<std::unique_ptr<Services>>();
    setup.onEngineCreated = [services](engine::Engine& engine,
                                       const engine::RunnerOptions& options) {
        ServicesOptions o;
        o.backendUrl = options.backendUrl;
        o.prefDir = options.prefDir.empty() ? engine::Settings::DefaultDir() : options.prefDir;
        o.deviceId = engine.DeviceId();
        try {
            *services = Services::Create(o);
        } catch (const std::exception& e) {
            // Play goes on without accounts; BackendInit reports its dependency check.
            engine::Log::Error(std::string("Backend services unavailable: ") + e.what());
            return;
        }
        (*services)->Gate()->Attach(engine);
        Services::SetCurrent(services->get());
    };
    setup.onEngineDestroying = [services](engine::Engine&) {
        if (*services != nullptr) {
            (*services)->Gate()->Detach();
            (*services)->Shutdown();
            Services::SetCurrent(nullptr);
            services->reset();
        }
    };
    return setup;
}

}  // namespace grubtide
