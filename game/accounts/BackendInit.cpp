/*
 * Keeps one object alive across scenes that signs players up, in and out and copies their stored
 * name, hearts and score into itself and the game manager. OnLoad settles which instance survives
 * and fetches the services. A successful Login then goes through InitializeBackend, which starts
 * watching account changes, to LoginDetails, which reads the record. `user` holds the last account
 * seen, and AuthStateChanged compares against it to report a change once. Records live under
 * "users" and the account's uid, where SignUp and SaveDataBackend write them and LoginDetails and
 * ReadDataBackend read them.
 */
#include "game/accounts/BackendInit.h"

#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/accounts/AccountServices.h"
#include "game/accounts/RecordValues.h"
#include "game/flow/GameManager.h"

namespace grubtide {

using engine::InputField;
namespace Log = engine::Log;
using engine::Text;
using services::DataSnapshot;
using services::Result;
using services::Status;
using services::UserPtr;
using services::Value;

// OnDestroy does not clear this. OnLoad relies on Get() giving null once the surviving object is
// gone, and then claims the place for the next one.
engine::Ref<BackendInit> BackendInit::instance;

namespace {

constexpr std::string_view kEmailLoginInput = "Email Login Input";
constexpr std::string_view kPasswordLoginInput = "Password Login Input";
constexpr std::string_view kEmailInput = "Email Input";
constexpr std::string_view kUsernameInput = "Username Input";
constexpr std::string_view kPasswordInput = "Password Input";
constexpr std::string_view kCPasswordInput = "CPassword Input";

constexpr const char* kUnavailable = "Backend is not available";

// The callback is optional: the methods registered in Reflect call Login and SignUp without one.
void Tell(const BackendInit::AccountDone& done, const Status& status) {
    if (done) {
        done(status);
    }
}

// A missing game manager counts as false, so loading goes ahead when there is none yet.
bool DiableAd() {
    const GameManager* gm = GameManager::instance.Get();
    return gm != nullptr && gm->diableAd;
}

}  // namespace

void BackendInit::Reflect(engine::Fields& f) {
    f.Field("displayHearts", displayHearts);
    f.Method("Login", [this] { Login(); });
    f.Method("SignUp", [this] { SignUp(); });
    f.Method("LogOut", [this] { LogOut(); });
}

void BackendInit::OnLoad() {
    // Leaves auth_ null, so a later Login or SignUp with its input fields in place reports the
    // backend as unavailable.
    if (DiableAd()) {
        return;
    }
    BackendInit* first = instance.Get();
    if (first == nullptr) {
        instance = this;
        GetEngine().DontDestroyOnLoad(GetGameObject());
    } else {
        // The duplicate still runs the rest of this method: it belongs to the newly loaded scene,
        // so it is the one that finds the new menu's label and passes it to the survivor.
        GetEngine().Destroy(GetGameObject());
    }
    if (LoadedScene() != nullptr && LoadedScene()->name == Scenes::kMenu) {
        displayName = FindComponent<Text>(GetEngine(), Objects::kDisplayName);
        // The surviving instance's label went with the previous menu: give it this one.
        if (first != nullptr && first != this && displayName) {
            first->AdoptDisplayName(*displayName);
        }
    }
    AccountServices* services = AccountServices::Of(GetEngine());
    if (services != nullptr) {
        auth_ = services->Accounts();
        databaseReference_ = services->Database()->RootReference();
    }
    // The dependency check: the services of the run were built (local database opened or
    // server address taken). Logins are not held back by it.
    GetEngine().Dispatch([self = engine::Ref<BackendInit>(this), services] {
        // A duplicate marked for destruction above also queues this work, and it may be gone by
        // the time the work runs.
        BackendInit* alive = self.Get();
        if (alive == nullptr) {
            return;
        }
        if (services == nullptr) {
            Log::Error("Could not resolve all Backend dependencies: Unavailable");
        } else {
            alive->app_ = services;
        }
    });
}

void BackendInit::AdoptDisplayName(Text& label) {
    displayName = &label;
    // Before a record has been read there is no name to show, and the label keeps the text it came
    // with.
    if (!username.empty()) {
        label.text = username;
    }
}

void BackendInit::OnDestroy() {
    if (DiableAd()) {
        return;
    }
    // Zero stands for "not subscribed", the same value InitializeBackend tests before it
    // subscribes.
    if (auth_ != nullptr && subscription_ != 0) {
        auth_->Unsubscribe(subscription_);
        subscription_ = 0;
    }
    auth_.reset();
}

void BackendInit::Login(AccountDone done) {
    // Looked up by name at each call, because this object outlives the scene that holds the
    // fields.
    emailLogin = FindComponent<InputField>(GetEngine(), kEmailLoginInput);
    passwordLogin = FindComponent<InputField>(GetEngine(), kPasswordLoginInput);
    // Where the scene lacks either field nothing is attempted, and `done` is not called.
    if (!emailLogin || !passwordLogin) {
        return;
    }
    if (auth_ == nullptr) {
        const Status unavailable = Status::Failed(kUnavailable);
        Log::Error("Email sign-in encountered an error: " + unavailable.Error());
        Tell(done, unavailable);
        return;
    }
    auth_->SignIn(
        emailLogin->text, passwordLogin->text,
        AccountServices::OnMain<BackendInit, Result<UserPtr>>(
            *this, [done](BackendInit& self, const Result<UserPtr>& signIn) {
                if (signIn.status.IsCancelled()) {
                    Log::Error("Email sign-in was canceled: " + signIn.status.Error());
                } else if (signIn.status.IsFailed()) {
                    Log::Error("Email sign-in encountered an error: " + signIn.status.Error());
                } else if (signIn.value != nullptr) {
                    Log::Info("User signed in successfully: " + signIn.value->displayName + " (" +
                              signIn.value->uid + ")");
                    self.InitializeBackend();
                    self.LoginDetails();
                }
                // Tells the outcome of the sign-in alone. The record read begun by LoginDetails is
                // still under way, so hearts and score may not be filled in when `done` runs.
                Tell(done, signIn.status);
            }));
    user = auth_->CurrentUser();  // the user signed in before this attempt, if any
}

void BackendInit::InitializeBackend() {
    // Subscribed once for the run, not once per login: each change is handled once.
    if (subscription_ == 0 && auth_ != nullptr) {
        AccountServices* services = AccountServices::Of(GetEngine());
        std::shared_ptr<MainThreadGate> gate = services != nullptr ? services->Gate() : nullptr;
        // The notification may come on a worker thread and after this component is gone, so it is
        // posted through the gate with a Ref that is checked on arrival.
        subscription_ = auth_->SubscribeStateChanged([gate, self = engine::Ref<BackendInit>(this)] {
            if (gate != nullptr) {
                (void)gate->Post([self] {
                    if (BackendInit* alive = self.Get()) {
                        alive->AuthStateChanged();
                    }
                });
            }
        });
    }
    // Called directly as well, so that the sign-in that led here is handled even though it came
    // before the subscription.
    AuthStateChanged();
}

void BackendInit::AuthStateChanged() {
    if (auth_ == nullptr) {
        return;
    }
    const UserPtr current = auth_->CurrentUser();
    if (current != nullptr) {
        // Logged at each call with a user present, changed or not, because the comparison comes
        // after it.
        Log::Info(current->IsValid() ? "True" : "False");
    }
    // Repeated notifications stop here. When account A signs out, the first call logs "Signed out"
    // and sets `user` to null; a second one finds null equal to null and does nothing.
    if (current == user) {
        return;
    }
    const bool signedIn = current != nullptr && current->IsValid();
    // Has to come before `user` is overwritten, since the uid is that of the account that left. A
    // direct switch from A to B skips this line and logs only the sign-in of B.
    if (!signedIn && user != nullptr) {
        Log::Info("Signed out " + user->uid);
    }
    user = current;
    if (signedIn) {
        Log::Info("Signed in " + user->uid);
    }
}

// Reads the record once and does not follow later changes to it.
void BackendInit::LoginDetails() {
    const UserPtr current = auth_ != nullptr ? auth_->CurrentUser() : nullptr;
    if (current == nullptr) {
        Log::Error("Error fetching user data: Not signed in");
        return;
    }
    databaseReference_.Child("users")
        .Child(current->uid)
        .GetValueOnce(AccountServices::OnMain<BackendInit, Result<DataSnapshot>>(
            *this, [uid = current->uid](BackendInit& self, const Result<DataSnapshot>& read) {
                if (!read.status.IsOk()) {
                    Log::Error("Error fetching user data: " + read.status.Error());
                    return;
                }
                if (!read.value.Exists()) {
                    Log::Error("User data not found in database.");
                    return;
                }
                // Each step stops the handler when its child is missing or does not parse;
                // what the earlier steps set stays.
                const DataSnapshot name = read.value.Child("username");
                if (!name.Exists()) {
                    return;
                }
                self.username = name.GetValue().ToText();
                // The uid is the one the read was made for, captured at the start, because another
                // account may be signed in by the time the answer arrives.
                self.usernameOwner_ = uid;
                const std::optional<int> heartsValue =
                    ParseRecordInt(read.value.Child("hearts").GetValue());
                if (!heartsValue) {
                    return;
                }
                self.hearts = *heartsValue;
                // Take a record with name "Ann", hearts 3 and no score: the name, its owner and
                // the hearts are already set here, but the method returns before the game manager
                // and the label are touched.
                const std::optional<int> scoreValue =
                    ParseRecordInt(read.value.Child("score").GetValue());
                if (!scoreValue) {
                    return;
                }
                self.score = *scoreValue;
                Log::Info("username: " + self.username);
                Log::Info("score: " + std::to_string(self.score));
                Log::Info("hearts: " + std::to_string(self.hearts));
                // Reached only when all three values were read, so the manager never gets hearts
                // without a score. The record's "score" is what fills its highscore.
                if (GameManager* gm = GameManager::instance.Get()) {
                    gm->hearts = self.hearts;
                    gm->highscore = self.score;
                }
                if (Text* label = self.DisplayNameLabel()) {
                    label->text = self.username;
                }
            }));
}

// Searches again only when the held label is gone and the menu is the active scene. In other
// scenes the result can be null, so callers must check it.
Text* BackendInit::DisplayNameLabel() {
    if (!displayName && GetEngine().ActiveScene().name == Scenes::kMenu) {
        displayName = FindComponent<Text>(GetEngine(), Objects::kDisplayName);
    }
    return displayName.Get();
}

void BackendInit::SignUp(AccountDone done) {
    emailSignUp = FindComponent<InputField>(GetEngine(), kEmailInput);
    usernameSignUp = FindComponent<InputField>(GetEngine(), kUsernameInput);
    passwordSignUp = FindComponent<InputField>(GetEngine(), kPasswordInput);
    cPasswordSignUp = FindComponent<InputField>(GetEngine(), kCPasswordInput);
    // The held label is replaced only when a new one is found; a failed search leaves the old
    // reference as it was.
    if (Text* label = FindComponent<Text>(GetEngine(), Objects::kDisplayName)) {
        displayName = label;
    }
    if (!emailSignUp || !usernameSignUp || !passwordSignUp || !cPasswordSignUp) {
        return;
    }
    // Copied out of the fields because the completion handler needs the name later, when the
    // fields may no longer exist.
    const std::string email = emailSignUp->text;
    const std::string name = usernameSignUp->text;
    const std::string password = passwordSignUp->text;
    // Checked before the services are used, so a mismatch is reported even when the backend is
    // unavailable, and no account is created.
    if (password != cPasswordSignUp->text) {
        Log::Error("Password mismatch");
        Tell(done, Status::Failed("Password mismatch"));
        return;
    }
    if (auth_ == nullptr) {
        const Status unavailable = Status::Failed(kUnavailable);
        Log::Error("Account creation encountered an error: " + unavailable.Error());
        Tell(done, unavailable);
        return;
    }
    // Touches no component: the new account's record is written even if this one is gone.
    const services::DatabaseReference users = databaseReference_.Child("users");
    // An empty name goes to the account service as no name at all, while the record written
    // afterwards still stores it as an empty text.
    auth_->CreateUser(
        email, password, name.empty() ? std::nullopt : std::optional<std::string>(name),
        AccountServices::OnMainAlways<Result<UserPtr>>(
            GetEngine(), [users, name, done](const Result<UserPtr>& created) {
                if (created.status.IsCancelled()) {
                    Log::Error("Account creation was canceled: " + created.status.Error());
                    Tell(done, created.status);
                    return;
                }
                // A success that carries no user is treated as a failure too, since the record
                // below needs its uid.
                if (created.status.IsFailed() || created.value == nullptr) {
                    // A success has no error text of its own, so that case gets one here.
                    const Status failed = created.status.IsFailed()
                                              ? created.status
                                              : Status::Failed("Bad answer from the server");
                    Log::Error("Account creation encountered an error: " + failed.Error());
                    Tell(done, failed);
                    return;
                }
                // The player hears once the record is written too: an account without its
                // record is half made, and the player is told so.
                users.Child(created.value->uid)
                    .SetValue(Value::MapOf({{"username", name}, {"hearts", 5}, {"score", 0}}),
                              [done](const Status& written) {
                                  if (written.IsOk()) {
                                      Log::Info("Default data allocated for new user.");
                                      Tell(done, written);
                                  } else {
                                      // The account already exists at this point. A cancelled
                                      // write also ends here and is passed on as a failure, with
                                      // the prefix that tells it apart from a failed account
                                      // creation.
                                      Log::Error(kRecordNotSaved + written.Error());
                                      Tell(done, Status::Failed(kRecordNotSaved + written.Error()));
                                  }
                              });
            }));
}

// Only asks the account service to sign out. `user` is brought up to date by AuthStateChanged,
// through the subscription made at the first login, and the username, hearts and score read
// earlier stay as they are.
void BackendInit::LogOut() {
    if (auth_ != nullptr) {
        auth_->SignOut();
    }
}

void BackendInit::SaveDataBackend(const UserPtr& forUser, const std::string& name, int heartsValue,
                                  int scoreValue) {
    // The uid is part of the path, so without a user there is no record to write to.
    if (forUser == nullptr) {
        Log::Error("UserID is null or empty. Cannot save data.");
        return;
    }
    // Children, not the whole record: "highscore" and anything else stored stays.
    databaseReference_.Child("users")
        .Child(forUser->uid)
        .UpdateChildren(
            Value::MapOf({{"username", name}, {"hearts", heartsValue}, {"score", scoreValue}})
                .AsMap(),
            LogRecordSave);
}

// The answer goes to LogRecordRead alone and changes no member; LoginDetails is the method that
// loads values into the game.
void BackendInit::ReadDataBackend(const UserPtr& forUser) {
    if (forUser == nullptr) {
        Log::Error("UserID is null or empty. Cannot read data.");
        return;
    }
    databaseReference_.Child("users")
        .Child(forUser->uid)
        .GetValueOnce(
            AccountServices::OnMainAlways<Result<DataSnapshot>>(GetEngine(), LogRecordRead));
}

UserPtr BackendInit::GetUserID() {
    // Stays null until a login or a state change has set `user`, even if the account service
    // already has somebody signed in.
    if (user == nullptr) {
        return nullptr;
    }
    // Refreshing `user` here also moves the value AuthStateChanged compares against, so a change
    // first noticed by this call is not logged there afterwards.
    user = auth_ != nullptr ? auth_->CurrentUser() : nullptr;
    return user;
}

engine::Routine BackendInit::Delay() {
    co_await engine::WaitSeconds{1.0};
}

}  // namespace grubtide
