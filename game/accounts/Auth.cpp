/*
 * Signs in by a chain in which each success starts the next step: the game service, an access
 * code, then the account service. OnStart and OnAccessCode are driven by completion handlers,
 * while AuthGet is a routine that polls a record filled in by a worker. auth_ and credential_
 * carry the state from OnAccessCode into AuthGet, so they must be set before the routine starts. A
 * failure ends the chain with a line in the text box.
 */
#include "game/accounts/Auth.h"

#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/accounts/AccountServices.h"

namespace grubtide {

using services::Result;
using services::Status;
using services::UserPtr;

void Auth::Reflect(engine::Fields& f) {
    f.Field("textBox", textBox);
}

void Auth::Append(const std::string& text) {
    if (textBox) {
        textBox->text += text;
    }
}

void Auth::OnStart() {
    AccountServices* services = AccountServices::Of(GetEngine());
    if (services == nullptr) {
        engine::Log::Warning("Game-service sign-in failed: the game's services are not running");
        Append("Failure");
        return;
    }
    services->Game()->Authenticate(
        AccountServices::OnMain<Auth, Status>(*this, [](Auth& self, const Status& status) {
            if (!status.IsOk()) {
                engine::Log::Warning("Game-service sign-in failed: " + status.Error());
                self.Append("Failure");
                return;
            }
            self.Append(std::string("\nSuccess\n") + kServerSideAccessRequest);
            // Looked up again, because this handler runs after OnStart has returned and the engine
            // may no longer hold the services.
            AccountServices* current = AccountServices::Of(self.GetEngine());
            if (current == nullptr) {
                self.Append(std::string(kServerSideAccessRequest) + " error\n");
                return;
            }
            // An e-mail player is signed in: the game service acts for that account (its scores go
            // under it), so no code is exchanged, which would sign in another account.
            if (const services::UserPtr user = current->Accounts()->CurrentUser();
                user != nullptr && current->LeaderboardOwner() == user->uid && !user->uid.empty()) {
                // The check above turns away an empty uid because LeaderboardOwner() is also empty
                // for the game-service player, and the two would match.
                engine::Log::Info("Game service linked to the signed-in account " + user->uid);
                self.Append("\n\nFULLY AUTHENTICATED\n\n" + user->ToString());
                return;
            }
            current->Game()->RequestServerSideAccess(
                true, AccountServices::OnMain<Auth, Result<std::string>>(
                          self, [](Auth& me, const Result<std::string>& code) {
                              me.OnAccessCode(code);
                          }));
        }));
}

void Auth::OnAccessCode(const Result<std::string>& code) {
    AccountServices* services = AccountServices::Of(GetEngine());
    if (!code.status.IsOk() || services == nullptr) {
        // Missing services are named first, since the status may well be a success in that case
        // and have no error to tell.
        engine::Log::Warning(std::string("Game-service ") + kServerSideAccessRequest + " failed: " +
                             (services == nullptr ? std::string("the game's services are gone")
                                                  : code.status.Error()));
        Append(std::string(kServerSideAccessRequest) + " error\n");
        return;
    }
    auth_ = services->Accounts();
    credential_ = code.value;
    StartRoutine(AuthGet(std::make_shared<PendingSignIn>()));
}

// The record is shared by this routine and the completion handler. If the component goes away and
// the routine ends, the worker still writes into live memory.
engine::Routine Auth::AuthGet(std::shared_ptr<PendingSignIn> pending) {
    // No completion handler of the game's: the worker only fills the shared record, polled here.
    auth_->SignInWithGameServiceCode(credential_, [pending](const Result<UserPtr>& result) {
        std::lock_guard lock(pending->mutex);
        pending->result = result;
        pending->done = true;
    });
    credential_.clear();
    PendingSignIn* p = pending.get();
    // IsDone takes the lock only for the check, so it is not held while the routine is suspended
    // and the worker can always get in.
    while (!p->IsDone()) {
        co_await engine::NextFrame{};
    }
    Result<UserPtr> result;
    {
        // The worker sets the result and the flag under this same lock, so a true flag means that
        // the result is complete.
        std::lock_guard lock(p->mutex);
        result = p->result;
    }
    // Cancelled and failed sign-ins share this log line; the player is shown different texts for
    // them below.
    if (!result.status.IsOk()) {
        engine::Log::Warning("Sign-in with the game-service code failed: " + result.status.Error());
    }
    if (result.status.IsCancelled()) {
        Append("\ncanceled");
    } else if (result.status.IsFailed()) {
        Append("\nerror " + result.status.Error());
    } else {
        Append("\n\nFULLY AUTHENTICATED\n\n");
        Append(result.value != nullptr ? result.value->ToString() : std::string());
    }
    auth_.reset();
}

}  // namespace grubtide
