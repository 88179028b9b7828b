// The menu's account panel: errors beside their field in a player's words, password fields
// cleared after every attempt, the forms while nobody is signed in and only "Log out" while
// someone is, the menu button that says who is, and the connection details folded away.
#include "game/accounts/AccountPanel.h"

#include "AccountsFixture.h"
#include "game/SceneContract.h"

namespace accountstest {
namespace {

using grubtide::AccountPanel;
using Spot = AccountPanel::Spot;
using Form = AccountPanel::Form;

// Every check reads the panel by object name, so the names and the exact words in these tests are
// tied to the scene. The tests run once for each backend in the list at the end of the file, and
// both must give the same words and log lines.
class AccountPanelTest : public AccountsTest {
protected:
    // Never returns an empty string for a missing object or one without text: it returns a marker
    // naming the trouble. A check that a label is empty therefore fails with a readable reason
    // when the object is gone or renamed.
    std::string TextOf(std::string_view name) {
        engine::GameObject* o = FindAny(name);
        if (o == nullptr) {
            return "<missing " + std::string(name) + ">";
        }
        // The input field is tried first, so an object with both a field and a label gives what
        // was typed.
        if (auto* field = o->GetComponent<engine::InputField>()) {
            return field->text;
        }
        auto* label = o->GetComponent<engine::Text>();
        return label != nullptr ? label->text : "<no text>";
    }
    // False means either absent or inactive, so a mistyped name also reads as hidden. Hidden
    // objects can still be read with TextOf.
    bool Shown(std::string_view name) {
        engine::GameObject* o = FindAny(name);
        return o != nullptr && o->ActiveInHierarchy();
    }
};

// One failed attempt and what it leaves behind. signUp picks the form; a login has no second
// password, so confirm stays empty there.
struct ErrorCase {
    const char* name;
    bool signUp;
    std::string email, password, confirm;
    // The labels that show a message, and the words; every other label stays empty.
    std::vector<std::pair<std::string, std::string>> messages;
    // Written with its level in front, as Lines() gives it, for example "error: Password
    // mismatch".
    std::string logLine;  // the Part's line, still logged
};

// The cases run one after another on the same loaded menu, so each also proves that the messages
// of the one before were taken away: the "CPassword Error" of the first case must be empty again
// in the second.
TEST_P(AccountPanelTest, EachErrorShowsBesideItsFieldAndPasswordsAreClearedAfterEveryAttempt) {
    // Must exist before the attempts: the taken e-mail and the wrong password both fail against
    // this account. The sign-up case spells it "Taken@", so addresses have to match whatever their
    // capitals.
    OwnAccount("taken@example.com");
    LoadMenu();
    // Each row has to fail. An attempt that worked would sign the player in and hide the forms the
    // next row types into.
    const std::vector<ErrorCase> cases = {
        {"passwords differ",
         true,
         "new@example.com",
         kPassword,
         "correct horsE",
         {{"CPassword Error", "The two passwords are not the same."}},
         "error: Password mismatch"},
        {"bad e-mail",
         true,
         "new@example",
         kPassword,
         kPassword,
         {{"Email Error", "Enter an e-mail address like name@example.com."}},
         "error: Account creation encountered an error: Invalid e-mail address"},
        {"short password",
         true,
         "new@example.com",
         "short",
         "short",
         {{"Password Error", "Use at least 8 characters."}},
         "error: Account creation encountered an error: Password must be at least 8 characters"},
        // Regression: only the mismatch showed, the e-mail and the short password passed.
        {"every field wrong at once",
         true,
         "ada@",
         "abc",
         "abd",
         {{"Email Error", "Enter an e-mail address like name@example.com."},
          {"Password Error", "Use at least 8 characters."},
          {"CPassword Error", "The two passwords are not the same."}},
         "error: Password mismatch"},
        {"taken e-mail",
         true,
         "Taken@example.com",
         kPassword,
         kPassword,
         {{"Email Error", "This e-mail already has an account. Log in instead."}},
         "error: Account creation encountered an error: An account with this e-mail address "
         "already exists"},
        {"wrong password",
         false,
         "taken@example.com",
         "wrong horse",
         "",
         {{"Login Error", "Wrong e-mail or password."}},
         "error: Email sign-in encountered an error: Wrong e-mail or password"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of the case before, since the whole log is compared below.
        log.Clear();
        if (c.signUp) {
            SignUpThroughPanel(c.email, "Ann", c.password, c.confirm);
        } else {
            LoginThroughPanel(c.email, c.password);
        }
        // Cleared at once: the attempt has read them.
        EXPECT_EQ(TextOf("Password Input"), "");
        EXPECT_EQ(TextOf("CPassword Input"), "");
        EXPECT_EQ(TextOf("Password Login Input"), "");
        // Cuts at the first ": " only, which removes the level and keeps later colons: "error:
        // Password mismatch" waits for "Password mismatch".
        WaitForLine(c.logLine.substr(c.logLine.find(": ") + 2));
        Settle();
        // Compares the complete list, so a second line fails the case too, even where three fields
        // show a message.
        EXPECT_EQ(Lines(), std::vector<std::string>{c.logLine});
        auto* panel = FindAny("Login And SignUp Panel")->GetComponent<AccountPanel>();
        // The labels of both forms are checked whichever form was used, so a login error that
        // turned up on the sign-up form would fail.
        for (const char* name :
             {"Email Login Error", "Password Login Error", "Login Error", "Email Error",
              "Username Error", "Password Error", "CPassword Error", "SignUp Error"}) {
            std::string wanted;
            // Leaves wanted empty unless the case lists this label, which turns an unlisted label
            // into a check for no text.
            for (const auto& [at, words] : c.messages) {
                wanted = at == name ? words : wanted;
            }
            EXPECT_EQ(TextOf(name), wanted) << name;
            if (!wanted.empty()) {
                EXPECT_EQ(FindAny(name)->GetComponent<engine::Text>()->color, panel->errorColor);
            }
        }
        EXPECT_EQ(TextOf(c.signUp ? "Email Input" : "Email Login Input"), c.email)
            << "the e-mail stays for the next try";
        EXPECT_TRUE(Shown("Account Panel"));
    }
}

// Signed out the panel offers the tabs and the forms; signed in, only who it is and "Log out".
TEST_P(AccountPanelTest, TheMenuButtonSaysWhoIsSignedInAndLogOutShowsOnlyThen) {
    // The account is named Ann and its record Annie on purpose: the different names show which of
    // the two each label reads.
    const std::string uid = GameSignUp("ann@example.com", "Ann");
    Seed("users/" + uid, Value::MapOf({{"username", "Annie"}, {"hearts", 5}, {"score", 0}}));
    services->Accounts()->SignOut();
    LoadMenu();
    EXPECT_EQ(TextOf("Account Button Text"), "Log in / Sign up");
    OpenAccountPanel(false);
    EXPECT_FALSE(Shown("LogOut Button"));
    EXPECT_TRUE(Shown("Login Tab Button"));
    EXPECT_TRUE(Shown("Login Form"));
    EXPECT_EQ(TextOf("Account Status"), "Not signed in");

    LoginThroughPanel("ann@example.com", kPassword);
    // The 5 comes from the seeded record, so this line appears only once the record has been read,
    // after the sign-in itself.
    WaitForLine("hearts: 5");
    Frames(1);
    EXPECT_FALSE(Shown("Account Panel")) << "a login that worked closes the panel";
    EXPECT_EQ(TextOf("Account Button Text"), "Signed in: Ann");
    OpenAccountPanel(false);
    EXPECT_TRUE(Shown("LogOut Button"));
    for (const char* signedOutOnly :
         {"Login Tab Button", "SignUp Tab Button", "Login Form", "SignUp Form"}) {
        EXPECT_FALSE(Shown(signedOutOnly)) << signedOutOnly << " under \"Signed in as\"";
    }
    EXPECT_EQ(TextOf("Account Status"), "Signed in as");
    // The record's user name, on the label the account component writes.
    auto* label = FindAny(grubtide::Objects::kDisplayName)->GetComponent<engine::Text>();
    EXPECT_TRUE(label->Enabled());
    EXPECT_EQ(label->text, "Annie");

    // The panel isn't opened again afterwards: logging out leaves it open and brings the forms
    // back in place.
    Click("LogOut Button");
    Frames(1);
    EXPECT_FALSE(Shown("LogOut Button"));
    EXPECT_TRUE(Shown("Login Form"));
    EXPECT_EQ(TextOf("Account Button Text"), "Log in / Sign up");
    EXPECT_EQ(TextOf("Account Status"), "Not signed in");

    // A sign-up signs the new player in without reading a record: the panel names the
    // account itself, never the last record's user name.
    SignUpThroughPanel("cy@example.com", "Cy", kPassword, kPassword);
    WaitForLine("Default data allocated for new user.");
    Frames(1);
    EXPECT_FALSE(Shown("SignUp Form")) << "signed in: the forms give way";
    EXPECT_EQ(TextOf("Signed In Note"), "Account created. You are signed in.");
    EXPECT_EQ(FindAny("Signed In Note")->GetComponent<engine::Text>()->color,
              FindAny("Login And SignUp Panel")->GetComponent<AccountPanel>()->noteColor)
        << "good news is not drawn as an error";
    EXPECT_EQ(TextOf("Account Button Text"), "Signed in: Cy");
    // With no record read, the name is part of the status text. After the login above, the status
    // ended at "as" and the separate label supplied the name.
    EXPECT_EQ(TextOf("Account Status"), "Signed in as Cy");
    EXPECT_FALSE(label->Enabled()) << "the label still holds Annie's name";
    EXPECT_TRUE(Shown("LogOut Button"));
}

// Regression: a sign-up whose default record was not written said "Account created. You are
// signed in." all the same; the next login then found no record. It says what failed now.
TEST_P(AccountPanelTest, ASignUpWhoseRecordIsNotWrittenSaysSo) {
    LoadMenu();
    // Holds only the database requests, so the account is created while the write of its record
    // waits.
    transport_->Hold("/v1/db/");
    SignUpThroughPanel("di@example.com", "Di", kPassword, kPassword);
    FramesUntil([&] { return transport_->Waiting() == 1; }, "the record's write");
    // The order matters: going down before the write waits could fail the sign-up itself, and
    // releasing before going down could let the write through.
    transport_->SetDown(true);
    transport_->Release();
    WaitForLine("Error setting default data: Network error: Couldn't connect to server");
    Frames(2);
    EXPECT_EQ(TextOf("Signed In Note"),
              "Account created, but your game record was not saved: cannot reach the game "
              "server. Check your connection.");
    EXPECT_EQ(FindAny("Signed In Note")->GetComponent<engine::Text>()->color,
              FindAny("Login And SignUp Panel")->GetComponent<AccountPanel>()->errorColor);
    EXPECT_FALSE(log.Contains("Default data allocated for new user."));
}

// The game service's sign-in steps are no player's reading: they stay off the leaderboard and
// fold out of the account panel's "Connection details" line, and fold away again.
TEST_P(AccountPanelTest, TheConnectionDetailsFoldOutOfTheAccountPanelOnly) {
    LoadMenu();
    Click("Leaderboard Button");
    FramesUntil([&] { return TextOf("Game Service Line").find("FULLY") != std::string::npos; },
                "the game-service sign-in");
    // Climbs from the line through all its parents, so it would be caught however deep it sat
    // inside the leaderboard.
    for (const engine::GameObject* o = FindAny("Game Service Line"); o != nullptr;
         o = o->GetTransform().Parent()) {
        EXPECT_NE(o->name, "Leaderboard Panel") << "not on the board";
    }
    EXPECT_FALSE(Shown("Game Service Line"));
    Click("Close Leaderboard Button");
    OpenAccountPanel(false);
    EXPECT_FALSE(Shown("Connection Details")) << "folded away at first";
    Click("Connection Details Button");
    EXPECT_TRUE(Shown("Game Service Line"));
    EXPECT_NE(TextOf("Game Service Line").find("Success - RequestServerSideAccess"),
              std::string::npos);
    Click("Connection Details Button");
    EXPECT_FALSE(Shown("Connection Details"));
}

// Calls the static functions directly with made-up failures, so it needs no scene or backend and
// runs once.
TEST(AccountPanelExplain, FailuresTheFormsCannotProvokeStillReadAsWords) {
    using grubtide::services::Status;
    // Each row gives a form and a failure, then the place and words expected. The wait of "4 s" is
    // carried over from the failure text, while the HTTP 503 gets the general sentence without its
    // code.
    const struct {
        Form form;
        Status failure;
        Spot spot;
        std::string words;
    } cases[] = {
        {Form::kLogin, Status::Failed("Too many failed sign-in attempts; try again in 4 s"),
         Spot::kButton, "Too many tries. Wait 4 s and try again."},
        {Form::kLogin, Status::Failed("Network error: Couldn't connect to server"), Spot::kButton,
         "Cannot reach the game server. Check your connection."},
        {Form::kSignUp, Status::Failed(Status::kOffline), Spot::kButton,
         "You are offline. Accounts work again once you are online."},
        {Form::kSignUp, Status::Failed("Display name must be at most 40 characters"),
         Spot::kUsername, "Use a name of at most 40 characters."},
        {Form::kSignUp, Status::Failed("Server error (HTTP 503)"), Spot::kButton,
         "Something went wrong. Please try again."},
        {Form::kSignUp, Status::Cancelled(), Spot::kButton,
         "The game closed before the server answered. Try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.Error());
        const AccountPanel::Message m = AccountPanel::Explain(c.form, c.failure);
        EXPECT_EQ(m.spot, c.spot);
        EXPECT_EQ(m.words, c.words);
    }
    // An empty name falls back to the e-mail. A long one is cut and ends in an ellipsis: of 33
    // characters, the first 18 stay, counting the last space.
    EXPECT_EQ(AccountPanel::CaptionFor("", "ann@example.com"), "ann@example.com");
    EXPECT_EQ(AccountPanel::CaptionFor("A name far longer than the button", ""),
              "A name far longer \u2026");
    EXPECT_EQ(AccountPanel::CaptionFor("Two\nlines", ""), "Two lines");
}

// Covers only the TEST_P cases above. A new backend added here has to pass them all with unchanged
// texts.
INSTANTIATE_TEST_SUITE_P(Backends, AccountPanelTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
