// The account component on "Backend": starts the account service and the cloud database, signs
// players up, in and out, and after each login brings the player record (hearts, score as the
// high score, user name) into the game manager and the menu's "Display Name" label.
//
// One instance for the run: the first BackendInit that loads while the game manager's diableAd
// is clear becomes `instance` and survives scene loads; later copies destroy their own object
// (a copy loaded in "MenuScene" first hands its fresh "Display Name" label to the instance, so
// the label is never used after the menu unloads). While diableAd is set it does nothing.
// The menu's controls reach the instance through the menu's AccountPanel, never through the
// copy that a reloaded menu brings, which is gone by the end of its first frame.
//
// Handlers that touch fields, labels or the game manager run on the main thread and are dropped
// once this component is gone; the sign-up's record write and the record writes of
// SaveDataBackend run regardless and only log. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Routine.h"
#include "services/AccountService.h"
#include "services/CloudDatabase.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace grubtide {

class AccountServices;

class BackendInit : public engine::Component {
public:
    // Told how a login or sign-up ended: ok, or failed with the same text the log line gives
    // ("Password mismatch", the server's message, "Network error: ..."). Usually on the main
    // thread, but a sign-up cut off by quitting may tell it on a service's thread: pass a
    // handler made with AccountServices::OnMain.
    using AccountDone = std::function<void(const services::Status&)>;

    static engine::Ref<BackendInit> instance;

    int hearts = 0;
    std::string username;
    int score = 0;
    // The account user last recorded here; read by any component, set only here.
    services::UserPtr user;
    engine::Ref<engine::Text> displayName;
    engine::Ref<engine::Text> displayHearts;  // set by the scene; nothing writes it
    engine::Ref<engine::InputField> emailLogin;
    engine::Ref<engine::InputField> passwordLogin;
    engine::Ref<engine::InputField> usernameSignUp;
    engine::Ref<engine::InputField> emailSignUp;
    engine::Ref<engine::InputField> passwordSignUp;
    engine::Ref<engine::InputField> cPasswordSignUp;

    void OnLoad() override;
    void OnDestroy() override;
    void Reflect(engine::Fields& f) override;

    // Signs in with the texts of "Email Login Input" and "Password Login Input", as they are.
    // `done` (optional) hears how it ended; it is not called when the fields are missing.
    void Login(AccountDone done = {});
    // Creates an account from "Email Input", "Username Input", "Password Input" and
    // "CPassword Input" and writes its default record {"username", "hearts": 5, "score": 0}.
    // `done` (optional) hears how it ended once the record is written: ok; the creation's
    // failure; or, for an account made whose record was not, a failure whose text starts with
    // kRecordNotSaved and goes on with the write's error.
    void SignUp(AccountDone done = {});
    static constexpr const char* kRecordNotSaved = "Error setting default data: ";
    // Signs out of the account service; `user` follows through the state-changed handler.
    void LogOut();
    // Sets "username", "hearts" and "score" of the user's record and keeps its other children.
    void SaveDataBackend(const services::UserPtr& forUser, const std::string& name, int heartsValue,
                         int scoreValue);
    // Logs the score and hearts of the user's record.
    void ReadDataBackend(const services::UserPtr& forUser);
    // Null while `user` is null; otherwise refreshes `user` from the account service.
    [[nodiscard]] services::UserPtr GetUserID();
    // Waits one second of scaled time.
    engine::Routine Delay();

    // The state-changed handler; called on the main thread.
    void AuthStateChanged();

    // Takes `label` as the menu's "Display Name" label and shows the user name already read on
    // it: for a menu whose label sat in a closed panel when the menu loaded.
    void AdoptDisplayName(engine::Text& label);
    // The uid whose record the last login-details read brought into `username`; empty before.
    [[nodiscard]] const std::string& UsernameOwner() const { return usernameOwner_; }

private:
    void InitializeBackend();
    void LoginDetails();
    [[nodiscard]] engine::Text* DisplayNameLabel();

    std::string usernameOwner_;
    services::DatabaseReference databaseReference_;
    std::shared_ptr<services::AccountService> auth_;
    AccountServices* app_ = nullptr;  // recorded when the dependency check succeeds
    services::AccountService::Subscription subscription_ = 0;  // 0: not subscribed
};

}  // namespace grubtide
