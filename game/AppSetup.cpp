#include "game/AppSetup.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/GameComponents.h"
#include "game/accounts/AccountServices.h"
#include "game/bot/BotPlayer.h"
#include "game/flow/DeveloperOnly.h"
#include "game/flow/RunSave.h"
#include "game/replay/RunBook.h"

namespace grubtide {

namespace {

// Longer than any request may take (the HTTP transport gives up after 10 s), so only a service
// that hangs for good is left behind.
constexpr std::chrono::milliseconds kServiceWait{60'000};

// Every completion of this frame's service work lands in the next frame, however long the
// password hash or the server takes: a scripted account flow runs the same on every machine.
void WaitForServices(const engine::Engine& engine) {
    // The run ends after this frame: quitting waits for the services itself, at most its grace.
    if (engine.QuitRequested()) {
        return;
    }
    if (AccountServices* services = AccountServices::Of(engine);
        services != nullptr && !services->WaitIdle(kServiceWait)) {
        engine::Log::Warning("The services are still busy after " +
                             std::to_string(kServiceWait.count()) +
                             " ms; the headless run goes on without waiting for them");
    }
}

}  // namespace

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
    // A headless run waits for the services between frames (the bot does so on its own).
    auto waitForServices = std::make_shared<bool>(false);
    // Records every run of a play scene; a new best goes to be verified.
    auto book = std::make_shared<RunBook>(choices.version);
    setup.onEngineCreated = [services, bot, book, choices, waitForServices](
                                engine::Engine& engine, const engine::RunnerOptions& options) {
        if (choices.bot) {
            *bot = std::make_unique<BotPlayer>(options.seed);
        }
        *waitForServices = options.headless && !choices.bot;
        if (!options.headless) {
            // A window's frames never wait for the disk; headless runs keep theirs exact.
            engine.SetService(std::make_shared<BackgroundSaves>());
        }
        engine.SetService(book);
        book->Attach(engine);
        engine.SetService(std::make_shared<DeveloperTools>(DeveloperTools{
            choices.developer || engine::AppEnvironment(GameIdentity(), "DEVELOPER") == "1"}));
        if (!choices.transport) {
            return;  // a run without services: the account components log their failures
        }
        AccountServicesOptions o;
        o.sendsRuns = choices.sendsRuns;
        o.prefDir = options.prefDir;  // filled in by the runner
        o.deviceId = engine.DeviceId();
        try {
            o.transport = choices.transport(o.prefDir);
            *services = AccountServices::Create(o);
        } catch (const std::exception& e) {
            // Play goes on without accounts; BackendInit reports its dependency check.
            engine::Log::Error(std::string("Backend services unavailable: ") + e.what());
            return;
        }
        (*services)->Gate()->Attach(engine);
        // A new best's record goes to be verified; the services outlive the run book's calls.
        book->OnNewBest([services](const RunRecord& record) {
            if (*services != nullptr) {
                (*services)->PostRun(record);
            }
        });
        // A run begun online carries the server's ticket, which binds it to its player.
        book->OnRunStarted([services, weakBook = std::weak_ptr<RunBook>(book)](
                               const RunRecord& start, std::uint64_t run) {
            if (*services != nullptr) {
                (*services)->RequestRunTicket(start, [weakBook, run](std::string ticket) {
                    if (const std::shared_ptr<RunBook> alive = weakBook.lock()) {
                        alive->SetTicket(run, std::move(ticket));
                    }
                });
            }
        });
        engine.SetService(*services);
    };
    setup.afterFrame = [bot, book, waitForServices](engine::Engine& engine) {
        book->AfterFrame(engine);
        if (*bot != nullptr) {
            (*bot)->AfterFrame(engine);
        } else if (*waitForServices) {
            WaitForServices(engine);
        }
        // Unscaled time: a headless run's fixed frames make retries land on the same frames.
        if (AccountServices* services = AccountServices::Of(engine)) {
            services->PumpOutbox(engine.GetTime().RealTime());
        }
    };
    setup.onEngineDestroying = [services, bot, book](engine::Engine& engine) {
        book->Detach(engine);
        if (*bot != nullptr) {
            (*bot)->Finish(engine);
            bot->reset();
        }
        if (*services != nullptr) {
            // The last frame's requests may still be answered: their completions run here, as a
            // frame would run them, and what is cut off reports it; then nothing reaches the
            // engine any more.
            (*services)->Shutdown(AccountServices::kQuitGrace,
                                  [&engine] { engine.RunDispatched(); });
            (*services)->Gate()->Detach();
            engine.SetService<AccountServices>(nullptr);
            services->reset();
        }
    };
    return setup;
}

}  // namespace grubtide
