// Signs the player in to the game service when it starts, then, with a one-time server-side
// access code from the game service, to the account service. Each step appends to `textBox`,
// which is never cleared; the signed-in user is shown by display name, never by id or token.
// With an e-mail account signed in, the game service is linked to that account instead: the
// same user stays signed in, its scores go under it, and no code is exchanged.
//
// Once per start (a scene load, or the first time its object is shown); no retry. Handlers run
// on the main thread and are dropped once this is gone; the routine AuthGet polls the credential
// sign-in once a frame and ends with this component. Main thread only.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Routine.h"
#include "services/AccountService.h"

namespace engine {
class Text;
}

namespace grubtide {

class Auth : public engine::Component {
public:
    // The name the steps report the server-side access request by.
    static constexpr const char* kServerSideAccessRequest = "RequestServerSideAccess";

    engine::Ref<engine::Text> textBox;

    void OnStart() override;
    void Reflect(engine::Fields& f) override;

private:
    // The credential sign-in, filled in by the account service's worker, read by AuthGet.
    struct PendingSignIn {
        std::mutex mutex;
        bool done = false;
        services::Result<services::UserPtr> result;
        [[nodiscard]] bool IsDone() {
            std::lock_guard lock(mutex);
            return done;
        }
    };

    void Append(const std::string& text);
    void OnAccessCode(const services::Result<std::string>& code);
    engine::Routine AuthGet(std::shared_ptr<PendingSignIn> pending);

    std::shared_ptr<services::AccountService> auth_;
    std::string credential_;  // the access code, for the duration of one sign-in
};

}  // namespace grubtide
