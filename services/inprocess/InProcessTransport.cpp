#include "InProcessTransport.h"

#include "base/SecretFile.h"
#include "server/Backend.h"
#include "server/PasswordHasher.h"
#include "server/Secrets.h"
#include "server/SqliteStore.h"

namespace grubtide::services {

InProcessTransport::InProcessTransport(InProcessOptions options) {
    server::BackendConfig config;
    std::string secret = std::move(options.secretKey);
    if (secret.empty()) {
        const std::filesystem::path secretFile =
            options.secretFile.empty()
                ? std::filesystem::path(options.databaseFile.string() + ".secret")
                : options.secretFile;
        secret = base::LoadOrCreateSecretFile(secretFile);
    }
    config.secretKey = server::DeriveSecretKey(secret);
    if (options.cheapPasswordHashing) {
        config.hashLimits = server::MinimumHashLimits();
    }
    if (options.clock) {
        config.clock = std::move(options.clock);
    }
    // The game is the only client of its own backend: a limit meant for strangers would only
    // hold back a headless bot that plays as fast as the machine allows. (Address limits never
    // apply in-process; requests carry no address.)
    config.identityRate = {};
    store_ = std::make_unique<server::SqliteStore>(options.databaseFile);
    backend_ = std::make_unique<server::Backend>(*store_, std::move(config));
}

InProcessTransport::~InProcessTransport() = default;

void InProcessTransport::CutOff() {
    cutOff_ = true;
}

TransportResponse InProcessTransport::Send(const TransportRequest& request) {
    if (cutOff_) {
        TransportResponse response;
        response.cutOff = true;
        response.networkError = "cut off: the game is closing";
        return response;
    }
    server::Request handled;
    handled.method = request.method;
    handled.target = request.target;
    handled.body = request.body;
    if (!request.body.empty()) {
        handled.headers.push_back({"Content-Type", "application/json"});
    }
    if (!request.bearerToken.empty()) {
        handled.headers.push_back({"Authorization", "Bearer " + request.bearerToken});
    }
    server::Response reply = backend_->Handle(handled);
    TransportResponse response;
    response.status = reply.status;
    response.body = std::move(reply.body);
    return response;
}

}  // namespace grubtide::services
