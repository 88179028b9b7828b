#include "game/accounts/AccountServices.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "services/DeviceSession.h"
#include "services/HttpTransport.h"
#include "services/inprocess/InProcessTransport.h"

namespace grubtide {

void MainThreadGate::Attach(engine::Engine& engine) {
    std::lock_guard lock(mutex_);
    engine_ = &engine;
}

void MainThreadGate::Detach() {
    std::lock_guard lock(mutex_);
    engine_ = nullptr;
}

bool MainThreadGate::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (engine_ == nullptr) {
        return false;
    }
    // Counted under the lock, after the work is queued: a test that sees the count grow can run
    // a frame and know the work ran in it.
    engine_->Dispatch(std::move(work));
    ++posted_;
    return true;
}

std::unique_ptr<AccountServices> AccountServices::Create(const AccountServicesOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.prefDir, ec);
    if (ec) {
        throw std::runtime_error("cannot create the preference folder \"" +
                                 options.prefDir.string() + "\": " + ec.message());
    }
    std::shared_ptr<services::Transport> transport = options.transport;
    if (transport == nullptr && options.backendUrl.empty()) {
        services::InProcessOptions local = options.localBackend;
        local.databaseFile = options.prefDir / "backend.db";
        local.secretFile.clear();
        transport = std::make_shared<services::InProcessTransport>(std::move(local));
    } else if (transport == nullptr) {
        transport = std::make_shared<services::HttpTransport>(options.backendUrl);
    }

    std::unique_ptr<AccountServices> s(new AccountServices());
    s->transport_ = transport;
    s->accounts_ = services::AccountService::Create(transport);
    auto device = std::make_shared<services::DeviceSession>(
        transport, options.deviceId,
        services::DeviceSession::LoadOrCreateSecret(options.prefDir / "device.secret"));
    s->database_ = services::CloudDatabase::Create(transport, {s->accounts_, device});
    s->game_ = services::GameService::Create(transport, services::GameService::LoadOrCreateIdentity(
                                                            options.prefDir, options.playerName));
    return s;
}

AccountServices::~AccountServices() {
    Shutdown();
}

bool AccountServices::WaitIdle(std::chrono::milliseconds timeout) const {
    using std::chrono::milliseconds;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // One service's work may start another's (the database asks the accounts for a token), so
    // the wait ends only after a pass that found all three idle without waiting.
    bool waited = true;
    bool ok = true;
    const auto settle = [&](const auto& service) {
        if (ok && !service->WaitIdle(milliseconds(0))) {
            waited = true;
            const auto left = std::chrono::duration_cast<milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ok = service->WaitIdle(std::max(left, milliseconds(0)));
        }
    };
    while (ok && waited) {
        waited = false;
        settle(game_);
        settle(database_);
        settle(accounts_);
    }
    return ok;
}

void AccountServices::Shutdown(std::chrono::milliseconds grace) {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    if (!WaitIdle(grace)) {
        engine::Log::Warning("Quitting: the services were still waiting for the server after " +
                             std::to_string(grace.count()) + " ms; the rest is cut off");
    }
    // Whatever still runs ends now, each handler told why.
    transport_->CutOff();
    // The game service and the database may still hold work that uses the account session.
    game_->Shutdown();
    database_->Shutdown();
    accounts_->Shutdown();
}

}  // namespace grubtide
