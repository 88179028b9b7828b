// E-mail and password accounts with a current user and a state-changed event, plus sign-in
// with a one-time game-service access code.
//
// Threads: every operation returns at once and completes on the service's own worker thread,
// where its completion handler runs; state-changed handlers run on that thread too. The game
// re-posts whatever must touch game objects to its main thread. CurrentUser() may be called
// from any thread.
//
// Lifetime: create with Create(); queued operations keep the service alive until they have
// completed, so a handler always runs, also after the caller dropped its reference.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CredentialSource.h"
#include "Status.h"
#include "Transport.h"
#include "base/WorkerQueue.h"

namespace grubtide::services {

// An account user as the account service gives it. The service hands out one object per
// sign-in: the same object until the next sign-in or sign-out, so callers may compare pointers
// to tell "still the same sign-in".
struct User {
    std::string uid;
    std::string email;        // empty for accounts made from a game-service code
    std::string displayName;  // may be empty

    [[nodiscard]] bool IsValid() const { return !uid.empty(); }
    // The text form shown to the player: the display name, never ids or tokens.
    [[nodiscard]] std::string ToString() const { return displayName; }
};

using UserPtr = std::shared_ptr<const User>;

class AccountService final : public CredentialSource,
                             public std::enable_shared_from_this<AccountService> {
public:
    using AuthCallback = std::function<void(const Result<UserPtr>&)>;
    using Subscription = std::uint64_t;

    [[nodiscard]] static std::shared_ptr<AccountService> Create(
        std::shared_ptr<Transport> transport);
    ~AccountService() override;
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // Creates an account and signs it in. Fails with the server's message for a taken or
    // malformed address, a password outside 8..128 characters or a bad display name.
    void CreateUser(std::string email, std::string password, std::optional<std::string> displayName,
                    AuthCallback done);
    // Signs in; a wrong password and an unknown address fail alike ("Wrong e-mail or password").
    void SignIn(std::string email, std::string password, AuthCallback done);
    // Signs in to the account linked to the game-service player the code was issued to
    // (creating that account on first use). A code works once.
    void SignInWithGameServiceCode(std::string code, AuthCallback done);

    // Signs out at once (CurrentUser() is null when this returns); the server session is
    // revoked and the state-changed event raised on the worker thread afterwards.
    void SignOut();

    // The signed-in user, or null. Any thread.
    [[nodiscard]] UserPtr CurrentUser() const;

    // Raised on the worker thread after every sign-in and every sign-out that signed a user out
    // (also when the server ends an expired session). Any thread may subscribe.
    [[nodiscard]] Subscription SubscribeStateChanged(std::function<void()> handler);
    // After this returns the handler is not running and will not be called again, except when
    // called from inside a handler on the worker thread (then only "will not be called again").
    void Unsubscribe(Subscription subscription);

    // Finishes queued operations and refuses new ones (their handlers get a cancelled status).
    // Call before the program ends; waits unless called on the worker thread.
    void Shutdown();
    // Waits until every operation started so far has completed (its handler has run), or until
    // the timeout; true when none is left. Main thread (never the service's own worker).
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const {
        return worker_.WaitIdle(timeout);
    }

    // CredentialSource: the signed-in user's session owns "users/<uid>".
    [[nodiscard]] std::optional<Result<std::string>> TokenFor(std::string_view ownerId) override;
    [[nodiscard]] std::optional<std::string> AnyToken() override;
    void TokenRejected(std::string_view token) override;

private:
    explicit AccountService(std::shared_ptr<Transport> transport);

    void SignInRequest(std::string target, nlohmann::ordered_json body, AuthCallback done);
    void RaiseStateChanged();

    std::shared_ptr<Transport> transport_;

    mutable std::mutex mutex_;
    UserPtr currentUser_;
    std::string token_;

    std::mutex subscribersMutex_;
    std::vector<std::pair<Subscription, std::function<void()>>> subscribers_;
    Subscription nextSubscription_ = 1;
    std::mutex dispatchMutex_;  // held while handlers run; Unsubscribe waits on it

    base::WorkerQueue worker_;  // last: shut down before the members its tasks use
};

}  // namespace grubtide::services
