#include "game/AppSetup.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/GameComponents.h"
#include "game/accounts/AccountServices.h"
#include "game/bot/BotPlayer.h"

namespace grubtide {

engine::AppIdentity GameIdentity() {
    engine::AppIdentity app;
    app.name = "grubtide";
    app.envPrefix = "GRUBTIDE_";
    app.title = "Grubtide";
    return app;
}

engine::RunnerSetup MakeRunnerSetup(const GameRunChoices& choices) {
    engine::RunnerSetup setup;
    setup.app = GameIdentity();
    setup.registerComponents = RegisterGameComponents;
    // One run's services, shared by the two hooks that start and stop them.
    auto services = std::make_shared<std::shared_ptr<AccountServices>>();
    // The --bot player of the run, if asked for.
    auto bot = std::make_shared<std::unique_ptr<BotPlayer>>();
    setup.onEngineCreated = [services, bot, choices](engine::Engine& engine,
                                                     const engine::RunnerOptions& options) {
        if (choices.bot) {
            *bot = std::make_unique<BotPlayer>(options.seed);
        }
        AccountServicesOptions o;
        o.backendUrl = choices.backendUrl;
        o.prefDir = options.prefDir;  // filled in by the runner
        o.deviceId = engine.DeviceId();
        try {
            *services = AccountServices::Create(o);
        } catch (const std::exception& e) {
            // Play goes on without accounts; BackendInit reports its dependency check.
            engine::Log::Error(std::string("Backend services unavailable: ") + e.what());
            return;
        }
        (*services)->Gate()->Attach(engine);
        engine.SetService(*services);
    };
    setup.afterFrame = [bot](engine::Engine& engine) {
        if (*bot != nullptr) {
            (*bot)->AfterFrame(engine);
        }
    };
    setup.onEngineDestroying = [services, bot](engine::Engine& engine) {
        if (*bot != nullptr) {
            (*bot)->Finish(engine);
            bot->reset();
        }
        if (*services != nullptr) {
            (*services)->Gate()->Detach();
            (*services)->Shutdown();
            engine.SetService<AccountServices>(nullptr);
            services->reset();
        }
    };
    return setup;
}

}  // namespace grubtide
