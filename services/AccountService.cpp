/*
 * Keeps one signed-in user and its session token, and talks to the backend from a single worker
 * queue. The sign-in calls each build a JSON body and share one path that posts the request,
 * stores user and token together, raises the state change and then reports to the caller. Signing
 * out, or a rejected token, clears both at once on the calling thread and leaves the event to the
 * worker. One mutex guards the session, a second the subscriber list, and a third is held while
 * handlers run.
 */
#include "AccountService.h"

#include "ServiceCall.h"

namespace grubtide::services {

namespace {

using Json = nlohmann::ordered_json;

// A missing field and one that is not a string both give an empty string, so a malformed answer
// never throws here.
std::string TextOf(const Json& object, const char* key) {
    const auto field = object.find(key);
    return (field != object.end() && field->is_string()) ? field->get<std::string>()
                                                         : std::string();
}

}  // namespace

std::shared_ptr<AccountService> AccountService::Create(std::shared_ptr<Transport> transport) {
    return std::shared_ptr<AccountService>(new AccountService(std::move(transport)));
}

AccountService::AccountService(std::shared_ptr<Transport> transport)
    : transport_(std::move(transport)) {}

AccountService::~AccountService() {
    worker_.Shutdown();
}

void AccountService::Shutdown() {
    worker_.Shutdown();
}

void AccountService::CreateUser(std::string email, std::string password,
                                std::optional<std::string> displayName, AuthCallback done) {
    Json body = Json::object();
    body["email"] = std::move(email);
    body["password"] = std::move(password);
    // Without a display name the key is left out of the body, not sent as an empty string.
    if (displayName) {
        body["displayName"] = std::move(*displayName);
    }
    SignInRequest("/v1/accounts", std::move(body), std::move(done));
}

void AccountService::SignIn(std::string email, std::string password, AuthCallback done) {
    Json body = Json::object();
    body["email"] = std::move(email);
    body["password"] = std::move(password);
    SignInRequest("/v1/accounts/signin", std::move(body), std::move(done));
}

void AccountService::SignInWithGameServiceCode(std::string code, AuthCallback done) {
    Json body = Json::object();
    body["code"] = std::move(code);
    SignInRequest("/v1/accounts/signin/game-code", std::move(body), std::move(done));
}

// Runs the shared sign-in on the worker. The task holds a shared pointer to the service, which
// keeps the members it uses alive until it ends. A failed call leaves an earlier user signed in,
// since the session is replaced only after the answer has passed its checks.
void AccountService::SignInRequest(std::string target, Json body, AuthCallback done) {
    auto self = shared_from_this();
    auto task = [self, target = std::move(target), body = std::move(body), done]() mutable {
        const CallOutcome outcome = CallBackend(*self->transport_, "POST", target, {}, body);
        Result<UserPtr> result;
        result.status = outcome.status;
        if (outcome.status.IsOk()) {
            const auto user = outcome.body.find("user");
            const std::string token = TextOf(outcome.body, "token");
            // A success status is not enough: without a user object and a non-empty token there is
            // no session to store.
            if (user == outcome.body.end() || !user->is_object() || token.empty()) {
                result.status = Status::Failed("Bad answer from the server");
            } else {
                auto signedIn = std::make_shared<User>();
                signedIn->uid = TextOf(*user, "uid");
                signedIn->email = TextOf(*user, "email");
                signedIn->displayName = TextOf(*user, "displayName");
                {
                    const std::lock_guard lock(self->mutex_);
                    self->currentUser_ = signedIn;
                    self->token_ = token;
                }
                // Raised after the session mutex is released, because a handler may call
                // CurrentUser, which locks it. State handlers therefore run before the completion
                // handler, and both find the new user in place.
                self->RaiseStateChanged();
                result.value = std::move(signedIn);
            }
        }
        if (done) {
            done(result);
        }
    };
    // The task captured its own copy of the handler, so this one is still usable when the queue
    // refuses the task. It then runs on the calling thread.
    if (!worker_.Post(std::move(task)) && done) {
        done(Result<UserPtr>{Status::Cancelled(), nullptr});
    }
}

void AccountService::SignOut() {
    std::string token;
    bool hadUser = false;
    {
        const std::lock_guard lock(mutex_);
        // Taken out under the same lock that clears the user, so no other thread sees one without
        // the other. The local copy is what the revoking request sends. A second sign-out in a row
        // finds neither and its task does nothing.
        token = std::exchange(token_, std::string());
        hadUser = currentUser_ != nullptr;
        currentUser_.reset();
    }
    auto self = shared_from_this();
    [[maybe_unused]] const bool posted = worker_.Post([self, token, hadUser] {
        if (!token.empty()) {
            // Best effort: an unreachable server lets the session run out on its own.
            [[maybe_unused]] const CallOutcome outcome =
                CallBackend(*self->transport_, "POST", "/v1/accounts/signout", token);
        }
        if (hadUser) {
            self->RaiseStateChanged();
        }
    });
}

UserPtr AccountService::CurrentUser() const {
    const std::lock_guard lock(mutex_);
    return currentUser_;
}

AccountService::Subscription AccountService::SubscribeStateChanged(std::function<void()> handler) {
    const std::lock_guard lock(subscribersMutex_);
    const Subscription id = nextSubscription_++;
    subscribers_.emplace_back(id, std::move(handler));
    return id;
}

void AccountService::Unsubscribe(Subscription subscription) {
    {
        const std::lock_guard lock(subscribersMutex_);
        std::erase_if(subscribers_, [&](const auto& entry) { return entry.first == subscription; });
    }
    // On the worker thread the caller may be a handler, with the dispatch mutex already held
    // further up the stack; locking it again would deadlock.
    if (!worker_.IsWorkerThread()) {
        // Wait out a dispatch in progress, so the handler is not running once we return.
        const std::lock_guard wait(dispatchMutex_);
    }
}

// Calls the handlers from a copy of the list with the list's mutex released, so a handler may
// subscribe or unsubscribe. One added during a dispatch is first called at the next.
void AccountService::RaiseStateChanged() {
    const std::lock_guard dispatch(dispatchMutex_);
    std::vector<std::pair<Subscription, std::function<void()>>> handlers;
    {
        const std::lock_guard lock(subscribersMutex_);
        handlers = subscribers_;
    }
    for (const auto& [id, handler] : handlers) {
        // Looked up again before each call: if the first handler unsubscribes the second, the copy
        // still holds the second but it is skipped.
        bool stillSubscribed = false;
        {
            const std::lock_guard lock(subscribersMutex_);
            stillSubscribed =
                std::any_of(subscribers_.begin(), subscribers_.end(),
                            [&wanted = id](const auto& entry) { return entry.first == wanted; });
        }
        if (stillSubscribed && handler) {
            handler();
        }
    }
}

// Answers only for the signed-in user's own id; any other owner, or no session, gives nullopt, not
// a failed result.
std::optional<Result<std::string>> AccountService::TokenFor(std::string_view ownerId) {
    const std::lock_guard lock(mutex_);
    if (currentUser_ != nullptr && currentUser_->uid == ownerId && !token_.empty()) {
        return Result<std::string>{Status::Ok(), token_};
    }
    return std::nullopt;
}

std::optional<std::string> AccountService::AnyToken() {
    const std::lock_guard lock(mutex_);
    if (token_.empty()) {
        return std::nullopt;
    }
    return token_;
}

void AccountService::TokenRejected(std::string_view token) {
    bool signedOut = false;
    {
        const std::lock_guard lock(mutex_);
        // Compared first because a rejection can arrive late: if a request went out with token A
        // and the user has since signed in with token B, rejecting A must not end B's session.
        if (!token_.empty() && token_ == token) {
            token_.clear();
            signedOut = currentUser_ != nullptr;
            currentUser_.reset();
        }
    }
    if (signedOut) {
        // The server ended the session (expired): the user is signed out like any sign-out.
        auto self = shared_from_this();
        // Posted, not raised here, so handlers stay on the worker thread whichever thread reports
        // the rejection.
        [[maybe_unused]] const bool posted = worker_.Post([self] { self->RaiseStateChanged(); });
    }
}

}  // namespace grubtide::services
