/*
 * Runs the menu's account panel as a thin layer over the account component: presses go in through
 * the public handlers, and outcomes come back through callbacks as a Status. Refresh is the one
 * place that derives the signed-in state, from the backend instance and the current user, and it
 * runs each frame as well as after changes that should show at once. Explain turns a Status into a
 * spot and a player's wording, Label maps that spot to a text on the chosen form, and Place writes
 * it there. Login and SignUp follow a fixed order: clear old messages, show progress or faults,
 * call the backend, then empty the password fields.
 */
#include "game/accounts/AccountPanel.h"

#include <vector>

#include "base/AccountRules.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "game/Lookup.h"
#include "game/accounts/AccountServices.h"
#include "game/accounts/BackendInit.h"
#include "game/accounts/PanelControls.h"

namespace grubtide {

using engine::InputField;
using engine::Text;
using services::Status;

namespace {

// A name on the menu button stays short enough for the button.
constexpr std::size_t kCaptionNameCharacters = 18;

constexpr std::string_view kLoginPasswordInput = "Password Login Input";
// Explain also compares against this text to learn that no rule matched a cause, so the fallback
// return and that test must keep sharing the constant.
constexpr const char* kSomethingWrong = "Something went wrong. Please try again.";
constexpr std::string_view kEmailInput = "Email Input";
constexpr std::string_view kPasswordInput = "Password Input";
constexpr std::string_view kCPasswordInput = "CPassword Input";

bool StartsWith(const std::string& text, std::string_view prefix) {
    // A text shorter than the prefix compares unequal and gives false; position 0 is valid even
    // for an empty text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A sentence's first letter made small, to follow a colon.
std::string Lowered(std::string words) {
    // Only ASCII capitals change; an empty text or any other first character passes through as it
    // is.
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') {
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    }
    return words;
}

}  // namespace

// signUpShown_ and line_ are not listed because they are rebuilt: OnLoad resets the first through
// ShowLogin, and Refresh assigns the second before reading it.
void AccountPanel::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Field("caption", caption);
    f.Field("status", status);
    f.Field("displayName", displayName);
    f.Field("logOutButton", logOutButton);
    f.Field("signedInView", signedInView);
    f.Field("signedOutView", signedOutView);
    f.Field("signedInNote", signedInNote);
    f.Field("loginForm", loginForm);
    f.Field("signUpForm", signUpForm);
    f.Field("loginTab", loginTab);
    f.Field("signUpTab", signUpTab);
    f.Field("loginEmailError", loginEmailError);
    f.Field("loginPasswordError", loginPasswordError);
    f.Field("loginError", loginError);
    f.Field("signUpEmailError", signUpEmailError);
    f.Field("signUpUsernameError", signUpUsernameError);
    f.Field("signUpPasswordError", signUpPasswordError);
    f.Field("signUpConfirmError", signUpConfirmError);
    f.Field("signUpError", signUpError);
    f.Field("errorColor", errorColor);
    f.Field("noteColor", noteColor);
    f.Method("Open", [this] { Open(); });
    f.Method("Close", [this] { Close(); });
    f.Method("ShowLogin", [this] { ShowLogin(); });
    f.Method("ShowSignUp", [this] { ShowSignUp(); });
    f.Method("Login", [this] { Login(); });
    f.Method("SignUp", [this] { SignUp(); });
    f.Method("LogOut", [this] { LogOut(); });
}

void AccountPanel::OnLoad() {
    // Loaded after "Backend" (file order), so the instance of the run exists by now.
    if (BackendInit* backend = BackendInit::instance.Get(); backend != nullptr && displayName) {
        backend->AdoptDisplayName(*displayName);
    }
    // Puts the forms in step with signUpShown_, whatever their shown state was on loading.
    ShowLogin();
    Refresh();
}

void AccountPanel::OnFrame() {
    Refresh();
}

void AccountPanel::Open() {
    // The note tells how one sign-up ended, so it must not greet the player again when the panel
    // is reopened.
    SetLabel(signedInNote, "");
    SetShown(panel, true);
    Refresh();
}

void AccountPanel::Close() {
    SetShown(panel, false);
}

void AccountPanel::ShowLogin() {
    // Set before Refresh, which picks the tab to show from this flag; the forms themselves are
    // switched here and not in Refresh.
    signUpShown_ = false;
    SetShown(loginForm, true);
    SetShown(signUpForm, false);
    Refresh();
}

void AccountPanel::ShowSignUp() {
    signUpShown_ = true;
    SetShown(loginForm, false);
    SetShown(signUpForm, true);
    Refresh();
}

void AccountPanel::Refresh() {
    const BackendInit* backend = BackendInit::instance.Get();
    const AccountServices* services = AccountServices::Of(GetEngine());
    // Without services the pointer stays empty, which the next test reads as signed out.
    const services::UserPtr user =
        services != nullptr ? services->Accounts()->CurrentUser() : services::UserPtr();
    // A user counts as signed in only while the backend instance exists. That also guards the call
    // to backend->UsernameOwner() further down, which relies on signedIn being false for a null
    // backend.
    const bool signedIn = backend != nullptr && user != nullptr && user->IsValid();
    // Every frame: the texts are built in line_, which keeps its room.
    if (signedIn) {
        line_.assign("Signed in: ");
        AppendCaption(line_, user->displayName, user->email);
        SetLabel(caption, line_);
    } else {
        SetLabel(caption, "Log in / Sign up");
    }
    // The label holds the user name of the last record read; it speaks for this user only when
    // that record was this user's (a sign-up signs in without reading one).
    const bool labelSpeaks = signedIn && backend->UsernameOwner() == user->uid;
    if (Text* label = displayName.Get()) {
        if (label->Enabled() != labelSpeaks) {
            label->SetEnabled(labelSpeaks);
        }
    }
    // When the label speaks for this user, the status is just the lead-in and the label supplies
    // the name. Otherwise the label is disabled and the name goes into the status line itself, so
    // a previous user's name never stands beside this account.
    if (!signedIn || labelSpeaks) {
        SetLabel(status, !signedIn ? "Not signed in" : "Signed in as");
    } else {
        line_.assign("Signed in as ");
        AppendCaption(line_, user->displayName, user->email);
        SetLabel(status, line_);
    }
    SetShown(logOutButton, signedIn);
    SetShown(signedInView, signedIn);
    SetShown(signedOutView, !signedIn);
    SetShown(loginTab, !signUpShown_);
    SetShown(signUpTab, signUpShown_);
}

std::string AccountPanel::CaptionFor(std::string_view name, std::string_view email) {
    std::string out;
    AppendCaption(out, name, email);
    return out;
}

// Appends without clearing, so Refresh can put its own lead-in first. The name wins over the
// e-mail, and when both are empty the result is "Player".
void AccountPanel::AppendCaption(std::string& out, std::string_view name, std::string_view email) {
    std::string_view shown = !name.empty() ? name : email;
    if (shown.empty()) {
        out += "Player";
        return;
    }
    for (const char c : engine::utf8::Truncate(shown, kCaptionNameCharacters)) {
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative, fall below 0x20 and be replaced by spaces.
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);  // one line, always
    }
    // Measured on the whole text, not the cut one: 18 characters are shown in full, while 19 give
    // the first 18 and an ellipsis.
    if (engine::utf8::Length(shown) > kCaptionNameCharacters) {
        out += "\u2026";
    }
}

// The log-in form has no labels for a user name or a confirmation, so those spots fall back to its
// button label and a message sent there is still seen. The result is null when the label is not
// set, which callers must check.
Text* AccountPanel::Label(Form form, Spot spot) const {
    const bool login = form == Form::kLogin;
    switch (spot) {
        case Spot::kEmail:
            return (login ? loginEmailError : signUpEmailError).Get();
        case Spot::kUsername:
            return login ? loginError.Get() : signUpUsernameError.Get();
        case Spot::kPassword:
            return (login ? loginPasswordError : signUpPasswordError).Get();
        case Spot::kConfirm:
            return login ? loginError.Get() : signUpConfirmError.Get();
        case Spot::kButton:
            break;
    }
    return (login ? loginError : signUpError).Get();
}

void AccountPanel::ClearMessages(Form form) {
    for (const Spot spot :
         {Spot::kEmail, Spot::kUsername, Spot::kPassword, Spot::kConfirm, Spot::kButton}) {
        if (Text* label = Label(form, spot)) {
            label->text.clear();
        }
    }
}

// Clearing comes first because messages may sit at different spots; Place alone would leave an
// older one standing under another field.
void AccountPanel::Show(Form form, const Message& message) {
    ClearMessages(form);
    Place(form, message);
}

void AccountPanel::Place(Form form, const Message& message) {
    if (Text* label = Label(form, message.spot)) {
        label->text = message.words;
        label->color = message.isError ? errorColor : noteColor;
    }
}

// Runs the faults through the same Explain as server errors, so a player reads the same words
// whichever side finds the problem. An input that is not found reads as empty text. The user name
// is not checked here, so its faults come only from the backend's outcome.
std::vector<AccountPanel::Message> AccountPanel::SignUpFaults() const {
    const auto textOf = [this](std::string_view name) {
        const auto* field = FindComponent<InputField>(GetEngine(), name);
        return field != nullptr ? field->text : std::string();
    };
    const std::string password = textOf(kPasswordInput);
    std::vector<Message> faults;
    for (const std::string& problem :
         {base::CheckEmail(textOf(kEmailInput)), base::CheckPassword(password)}) {
        if (!problem.empty()) {
            faults.push_back(Explain(Form::kSignUp, Status::Failed(problem)));
        }
    }
    // Compared even when the password itself is faulty, so a short password with a wrong
    // confirmation yields two messages, one under each field.
    if (password != textOf(kCPasswordInput)) {
        faults.push_back(Explain(Form::kSignUp, Status::Failed("Password mismatch")));
    }
    return faults;
}

void AccountPanel::ClearPasswords(Form form) {
    const std::string_view names[] = {kLoginPasswordInput, kPasswordInput, kCPasswordInput};
    for (const std::string_view name : names) {
        const bool ofLogin = name == kLoginPasswordInput;
        // Skips inputs of the other form: for the log-in form only the first name passes, for the
        // sign-up form only the last two.
        if (ofLogin != (form == Form::kLogin)) {
            continue;
        }
        if (auto* field = FindComponent<InputField>(GetEngine(), name)) {
            field->SetText("");
        }
    }
}

// The rules are tried from top to bottom and the first match wins, so their order is part of the
// result. Most match the exact wording of the error, so a reworded error falls through to the
// general message at the end.
AccountPanel::Message AccountPanel::Explain(Form form, const Status& failure) {
    const std::string& why = failure.Error();
    const bool signUp = form == Form::kSignUp;
    // Tested before any wording, so a cancelled attempt gets this message whatever its error text
    // says.
    if (failure.IsCancelled()) {
        return {Spot::kButton, "The game closed before the server answered. Try again."};
    }
    if (signUp && StartsWith(why, BackendInit::kRecordNotSaved)) {
        // Made and signed in, but without the record that keeps hearts and the best score.
        const std::string lost = "Account created, but your game record was not saved";
        const std::string cause = why.substr(std::string_view(BackendInit::kRecordNotSaved).size());
        // Explains the remaining cause as if for the log-in form, which switches off this branch
        // and keeps the recursion one level deep. Only the words are used; the message stays at
        // the button because the account already exists and no field needs correcting. A cause of
        // "Backend is not available" ends as "Account created, but your game record was not saved:
        // accounts are not available right now."
        const Message words = Explain(Form::kLogin, Status::Failed(cause));
        // The general text would tell the player to try again, although the account has been made,
        // so it is left out.
        if (words.words == kSomethingWrong) {
            return {Spot::kButton, lost + "."};
        }
        return {Spot::kButton, lost + ": " + Lowered(words.words)};
    }
    if (why == "Password mismatch") {
        return {Spot::kConfirm, "The two passwords are not the same."};
    }
    if (why == "Invalid e-mail address") {
        return {Spot::kEmail, "Enter an e-mail address like name@example.com."};
    }
    if (why == "An account with this e-mail address already exists") {
        return {Spot::kEmail, "This e-mail already has an account. Log in instead."};
    }
    if (StartsWith(why, "Password must be at least")) {
        return {Spot::kPassword, "Use at least 8 characters."};
    }
    if (StartsWith(why, "Password must be at most") || why == "Password is too long") {
        return {Spot::kPassword, "That password is too long."};
    }
    if (StartsWith(why, "Password is not valid")) {
        return {Spot::kPassword, "That password has characters the game cannot read."};
    }
    // Must stay ahead of the plain "Display name" rule, whose shorter prefix would match this text
    // too.
    if (signUp && StartsWith(why, "Display name must be at most")) {
        return {Spot::kUsername, "Use a name of at most 40 characters."};
    }
    if (signUp && StartsWith(why, "Display name")) {
        return {Spot::kUsername, "Use letters, digits and spaces for your name."};
    }
    if (why == "Wrong e-mail or password") {
        return {Spot::kButton, "Wrong e-mail or password."};
    }
    if (StartsWith(why, "Too many failed sign-in attempts")) {
        // Cuts out the waiting time. The offset of 3 skips " in" but keeps the space after it, so
        // an error ending in " in 5 minutes" gives "Wait 5 minutes and try again." The "-in" of
        // "sign-in" does not match, as the search needs a space before it. With no time in the
        // text, the words close up to "Wait and try again."
        const std::size_t in = why.find(" in ");
        return {Spot::kButton, "Too many tries. Wait" +
                                   (in != std::string::npos ? why.substr(in + 3) : std::string()) +
                                   " and try again."};
    }
    if (why == "Backend is not available") {
        return {Spot::kButton, "Accounts are not available right now."};
    }
    // Comes before the "Network error" rule, so a failure that is both is reported as being
    // offline.
    if (failure.IsOffline()) {
        return {Spot::kButton, "You are offline. Accounts work again once you are online."};
    }
    if (StartsWith(why, "Network error")) {
        return {Spot::kButton, "Cannot reach the game server. Check your connection."};
    }
    return {Spot::kButton, kSomethingWrong};
}

void AccountPanel::Login() {
    // Both forms are cleared, so a message from an earlier attempt is not waiting on the other
    // form when the player switches tabs.
    ClearMessages(Form::kLogin);
    ClearMessages(Form::kSignUp);
    BackendInit* backend = BackendInit::instance.Get();
    if (backend == nullptr) {
        // Hearts mode or no services: nothing to pass the press to.
        engine::Log::Warning("Log in pressed, but the account component is not running");
        Show(Form::kLogin, Explain(Form::kLogin, Status::Failed("Backend is not available")));
        ClearPasswords(Form::kLogin);
        return;
    }
    // Written before the call, so it can never overwrite the outcome, however soon that arrives.
    Show(Form::kLogin, {Spot::kButton, "Logging in\u2026", false});
    backend->Login(AccountServices::OnMain<AccountPanel, Status>(
        *this, [](AccountPanel& self, const Status& outcome) {
            if (outcome.IsOk()) {
                // Removes the progress line, which would otherwise still be on the form when it is
                // next shown.
                self.ClearMessages(Form::kLogin);
                self.Close();  // signed in: back to the menu, whose button shows the name
            } else {
                self.Show(Form::kLogin, Explain(Form::kLogin, outcome));
            }
        }));
    ClearPasswords(Form::kLogin);  // the attempt has read them
}

void AccountPanel::SignUp() {
    ClearMessages(Form::kLogin);
    ClearMessages(Form::kSignUp);
    BackendInit* backend = BackendInit::instance.Get();
    if (backend == nullptr) {
        engine::Log::Warning("Sign up pressed, but the account component is not running");
        Show(Form::kSignUp, Explain(Form::kSignUp, Status::Failed("Backend is not available")));
        ClearPasswords(Form::kSignUp);
        return;
    }
    // Every field's fault at once, as far as the form can tell before the server answers; the
    // press still goes to the account component, which logs and stops at a mismatch.
    const std::vector<Message> faults = SignUpFaults();
    for (const Message& fault : faults) {
        Place(Form::kSignUp, fault);
    }
    // Show wipes every label of the form, so the progress line may go up only when there are no
    // faults to keep.
    if (faults.empty()) {
        Show(Form::kSignUp, {Spot::kButton, "Creating your account\u2026", false});
    }
    backend->SignUp(AccountServices::OnMain<AccountPanel, Status>(*this, [](AccountPanel& self,
                                                                            const Status& outcome) {
        // Success and failure become one Message, so both branches below can treat them alike. An
        // account made without its record counts as an error here even though the player may be
        // signed in, and then the note appears in errorColor.
        const Message message =
            outcome.IsOk() ? Message{Spot::kButton, "Account created. You are signed in.", false}
                           : Explain(Form::kSignUp, outcome);
        // Once it has signed in, the forms give way to the signed-in view: it is told there.
        self.Refresh();
        // Relies on the Refresh just above: that call switches the views, and without it
        // ActiveSelf would still tell the state of the last frame.
        if (Text* note = self.signedInNote.Get();
            note != nullptr && self.signedInView && self.signedInView->ActiveSelf()) {
            self.ClearMessages(Form::kSignUp);
            note->text = message.words;
            note->color = message.isError ? self.errorColor : self.noteColor;
        } else {
            // Beside the faults the form found itself: the button's progress line gives way.
            SetLabel(self.signUpError, "");
            // Place rather than Show, which would erase the faults found before the call. If the
            // server answers about a field that already has a fault, its message replaces that
            // one.
            self.Place(Form::kSignUp, message);
        }
    }));
    // Has to follow backend->SignUp, which is handed only the callback and not the passwords.
    ClearPasswords(Form::kSignUp);
}

void AccountPanel::LogOut() {
    if (BackendInit* backend = BackendInit::instance.Get()) {
        backend->LogOut();
    } else {
        engine::Log::Warning("Log out pressed, but the account component is not running");
    }
    // Runs whether or not there was a backend to log out of, so the forms come back empty for the
    // next player.
    ClearMessages(Form::kLogin);
    ClearMessages(Form::kSignUp);
    SetLabel(signedInNote, "");
    Refresh();
}

}  // namespace grubtide
