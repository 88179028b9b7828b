// The menu's account panel: one menu button that shows who is signed in and opens a panel with
// the log-in and sign-up forms while nobody is, only the name and "Log out" while someone is,
// and each account error beside the field or button it belongs to, in a player's words (the log
// keeps its lines). A sign-up shows every field's fault the form can find at once, beside what
// the server answers.
//
// The panel's buttons call this component, which passes each press on to the surviving
// BackendInit::instance; a reloaded menu's own copy of BackendInit is gone after its first
// frame, so nothing may be bound to it. On load it hands the instance this menu's "Display
// Name" label, which sits in the closed panel where a lookup by name cannot find it.
//
// Password fields are cleared after every attempt, whatever its outcome. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "services/Status.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace grubtide {

class AccountPanel : public engine::Component {
public:
    // Which form a message belongs to.
    enum class Form { kLogin, kSignUp };
    // Where a message is shown.
    enum class Spot { kEmail, kUsername, kPassword, kConfirm, kButton };
    struct Message {
        Spot spot = Spot::kButton;
        std::string words;
        bool isError = true;  // drawn in errorColor; progress and success in noteColor
    };

    engine::Ref<engine::GameObject> panel;  // the panel the menu button opens
    engine::Ref<engine::Text> caption;      // the menu button's text: who is signed in
    engine::Ref<engine::Text> status;       // "Signed in as" / "Not signed in"
    engine::Ref<engine::Text> displayName;  // the "Display Name" label (BackendInit's)
    engine::Ref<engine::GameObject> logOutButton;
    // Shown while someone is signed in (the name, "Log out" and signedInNote), and while nobody
    // is (the tabs and the forms): never both.
    engine::Ref<engine::GameObject> signedInView;
    engine::Ref<engine::GameObject> signedOutView;
    engine::Ref<engine::Text> signedInNote;  // how a sign-up ended, once it has signed in
    engine::Ref<engine::GameObject> loginForm;
    engine::Ref<engine::GameObject> signUpForm;
    engine::Ref<engine::GameObject> loginTab;  // drawn raised while its form shows
    engine::Ref<engine::GameObject> signUpTab;
    // The message labels under each field and button.
    engine::Ref<engine::Text> loginEmailError;
    engine::Ref<engine::Text> loginPasswordError;
    engine::Ref<engine::Text> loginError;
    engine::Ref<engine::Text> signUpEmailError;
    engine::Ref<engine::Text> signUpUsernameError;
    engine::Ref<engine::Text> signUpPasswordError;
    engine::Ref<engine::Text> signUpConfirmError;
    engine::Ref<engine::Text> signUpError;
    engine::Color errorColor{0.70f, 0.15f, 0.12f, 1.0f};
    engine::Color noteColor{0.14f, 0.42f, 0.20f, 1.0f};

    void OnLoad() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

    void Open();
    void Close();
    void ShowLogin();
    void ShowSignUp();
    // Pass the press on to BackendInit::instance (a message says so when there is none).
    void Login();
    void SignUp();
    void LogOut();

    // What a player reads for a failed login or sign-up: the spot and the words. Texts the
    // game does not know get a plain "try again" at the button.
    [[nodiscard]] static Message Explain(Form form, const services::Status& failure);
    // The menu button's text for a signed-in user's name and e-mail ("" when signed out).
    [[nodiscard]] static std::string CaptionFor(std::string_view name, std::string_view email);
    // The same, appended to out.
    static void AppendCaption(std::string& out, std::string_view name, std::string_view email);

private:
    void ClearMessages(Form form);
    // Shows the message alone on its form (Show), or beside those already there (Place).
    void Show(Form form, const Message& message);
    void Place(Form form, const Message& message);
    // What the sign-up form's fields break of the account rules (base/AccountRules.h) and the
    // confirmation, one message per field.
    [[nodiscard]] std::vector<Message> SignUpFaults() const;
    void Refresh();
    void ClearPasswords(Form form);
    [[nodiscard]] engine::Text* Label(Form form, Spot spot) const;

    bool signUpShown_ = false;
    std::string line_;  // a label's text as Refresh builds it, its room kept from frame to frame
};

}  // namespace grubtide
