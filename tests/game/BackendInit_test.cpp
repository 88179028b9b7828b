// BackendInit on the menu's login and sign-up panel: sign-up, login, the record in the game
// manager and the label, failures with their log lines, one instance, handlers of a destroyed
// component dropped.
#include "AccountsFixture.h"
#include "game/SceneContract.h"

namespace accountstest {
namespace {

using grubtide::BackendInit;
using grubtide::GameManager;

class BackendInitTest : public AccountsTest {
public:  // the case tables call these
    using AccountsTest::LoginThroughPanel;
    using AccountsTest::SignUpThroughPanel;
    std::string LabelText() {
        engine::GameObject* o = FindAny(grubtide::Objects::kDisplayName);
        auto* label = o != nullptr ? o->GetComponent<engine::Text>() : nullptr;
        return label != nullptr ? label->text : "<no label>";
    }
    // Lines in `expected` appear in this order (others may come between).
    void ExpectInOrder(const std::vector<std::string>& expected) {
        const std::vector<std::string> lines = Lines();
        size_t at = 0;
        for (const std::string& line : lines) {
            if (at < expected.size() && line == expected[at]) {
                ++at;
            }
        }
        EXPECT_EQ(at, expected.size())
            << "missing from the log in order: " << (at < expected.size() ? expected[at] : "");
    }
};

TEST_P(BackendInitTest, SignUpThenLoginBringsTheRecordIntoTheGameManager) {
    LoadMenu();
    ASSERT_NE(BackendInit::instance.Get(), nullptr);
    SignUpThroughPanel("ann@example.com", "Ann", kPassword, kPassword);
    WaitForLine("Default data allocated for new user.");
    EXPECT_EQ(LabelText(), "");  // sign-up neither reads the record nor writes the label
    EXPECT_EQ(GameManager::instance->hearts, 0);
    const std::string uid = services->Accounts()->CurrentUser()->uid;
    EXPECT_EQ(Stored("users/" + uid), R"({"username":"Ann","hearts":5,"score":0})");

    log.Clear();
    LoginThroughPanel("ann@example.com", kPassword);
    WaitForLine("hearts: 5");
    ExpectInOrder({"info: User signed in successfully: Ann (" + uid + ")", "info: True",
                   "info: Signed in " + uid, "info: username: Ann", "info: score: 0",
                   "info: hearts: 5"});
    EXPECT_EQ(GameManager::instance->hearts, 5);
    EXPECT_EQ(GameManager::instance->highscore, 0);
    EXPECT_EQ(LabelText(), "Ann");

    // The record of a player who has played: its score becomes the high score.
    Seed("users/" + uid, Value::MapOf({{"username", "Annie"}, {"hearts", 3}, {"score", 250}}));
    log.Clear();
    LoginThroughPanel("ann@example.com", kPassword);
    WaitForLine("hearts: 3");
    EXPECT_EQ(GameManager::instance->highscore, 250);
    EXPECT_EQ(GameManager::instance->hearts, 3);
    EXPECT_EQ(LabelText(), "Annie");
}

// Mended: the state-changed handler is subscribed once, so each change is handled once however
// many logins came before: a third login logs its validity twice (the event, then the login's
// own call), not once per earlier login more; a sign-out is logged once.
TEST_P(BackendInitTest, EachStateChangeIsHandledOnce) {
    const std::string uid = OwnAccount("ann@example.com").second;
    LoadMenu();
    for (int i = 0; i < 3; ++i) {
        log.Clear();
        LoginThroughPanel("ann@example.com", kPassword);
        WaitForLine("User data not found in database.");  // an account without a record
        Settle();
    }
    EXPECT_EQ(log.Count("True"), 2);
    EXPECT_EQ(log.Count("Signed in " + uid), 1);
    log.Clear();
    OpenAccountPanel(false);
    Click("LogOut Button");
    WaitForLine("Signed out " + uid);
    Settle();
    EXPECT_EQ(Lines(), std::vector<std::string>{"info: Signed out " + uid});
    EXPECT_EQ(BackendInit::instance->user, nullptr);
}

struct FailureCase {
    const char* name;
    std::function<void(BackendInitTest&)> act;
    std::string line;  // exact, with its level
};

TEST_P(BackendInitTest, FailuresAreLoggedAndChangeNothing) {
    OwnAccount("taken@example.com");
    LoadMenu();
    GameManager::instance->hearts = 2;
    GameManager::instance->highscore = 70;
    const std::vector<FailureCase> cases = {
        {"wrong password",
         [](BackendInitTest& t) { t.LoginThroughPanel("taken@example.com", "wrong horse"); },
         "error: Email sign-in encountered an error: Wrong e-mail or password"},
        {"unknown e-mail answers alike",
         [](BackendInitTest& t) { t.LoginThroughPanel("nobody@example.com", kPassword); },
         "error: Email sign-in encountered an error: Wrong e-mail or password"},
        {"duplicate e-mail, in other letter case",
         [](BackendInitTest& t) {
             t.SignUpThroughPanel("Taken@Example.com", "Cy", kPassword, kPassword);
         },
         "error: Account creation encountered an error: An account with this e-mail address "
         "already exists"},
        {"confirmation differs only in case",
         [](BackendInitTest& t) {
             t.SignUpThroughPanel("new@example.com", "Cy", "Correct horse", "correct horse");
         },
         "error: Password mismatch"},
        {"read without a user",
         [](BackendInitTest&) { BackendInit::instance->ReadDataBackend(nullptr); },
         "error: UserID is null or empty. Cannot read data."},
        {"save without a user",
         [](BackendInitTest&) { BackendInit::instance->SaveDataBackend(nullptr, "Cy", 1, 2); },
         "error: UserID is null or empty. Cannot save data."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.act(*this);
        WaitForLine(c.line.substr(c.line.find(": ") + 2));
        Settle();
        EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(GameManager::instance->hearts, 2);
        EXPECT_EQ(GameManager::instance->highscore, 70);
        EXPECT_EQ(LabelText(), "");
    }
    // A mismatch sends nothing: the address is still free.
    log.Clear();
    const int before = transport_->Requests();
    SignUpThroughPanel("new@example.com", "Cy", "Correct horse", "correct horse");
    EXPECT_EQ(transport_->Requests(), before);
}

TEST_P(BackendInitTest, LoginWhoseRecordLacksUsernameChangesNothing) {
    GameSignUp("ann@example.com");
    const std::string uid = services->Accounts()->CurrentUser()->uid;
    Seed("users/" + uid, Value::MapOf({{"hearts", 3}, {"score", 250}}));
    LoadMenu();
    LoginThroughPanel("ann@example.com", kPassword);
    WaitForLine("User signed in successfully: Ann (" + uid + ")");
    Settle();
    EXPECT_FALSE(log.Contains("username: "));
    EXPECT_EQ(GameManager::instance->hearts, 0);
    EXPECT_EQ(GameManager::instance->highscore, 0);
    EXPECT_EQ(BackendInit::instance->hearts, 0);
    EXPECT_EQ(LabelText(), "");
}

// Hearts mode: the account layer stays idle.
TEST_P(BackendInitTest, WithDiableAdNothingStarts) {
    engine::GameObject& first = eng->CreateObject("GameManager");
    first.AddComponent<GameManager>()->diableAd = true;  // the surviving game manager
    LoadMenu();
    Frames(2);
    EXPECT_EQ(BackendInit::instance.Get(), nullptr);
    EXPECT_EQ(transport_->Requests(), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_P(BackendInitTest, ALaterCopyKeepsTheFirstAndHandsOverTheNewLabel) {
    LoadMenu();
    BackendInit* first = BackendInit::instance.Get();
    ASSERT_NE(first, nullptr);
    first->username = "Ann";
    LoadMenu();  // the menu again: a second "Backend" loads
    EXPECT_EQ(BackendInit::instance.Get(), first);
    int backends = 0;
    for (const auto& o : eng->Objects()) {
        backends += o->name == "Backend" ? 1 : 0;
    }
    EXPECT_EQ(backends, 1);
    ASSERT_NE(first->displayName.Get(), nullptr);  // the old label went with the old menu
    EXPECT_EQ(first->displayName.Get(),
              FindAny(grubtide::Objects::kDisplayName)->GetComponent<engine::Text>());
    EXPECT_EQ(LabelText(), "Ann");
}

// Mended: a handler that would touch a destroyed component is dropped; the sign-up's record
// write, which touches no component, still runs.
TEST_P(BackendInitTest, HandlersOfADestroyedComponentAreDropped) {
    OwnAccount("ann@example.com");
    LoadMenu();
    OpenAccountPanel(false);
    Type("Email Login Input", "ann@example.com");
    Type("Password Login Input", kPassword);
    transport_->Hold();
    Click("Login Button");
    eng->Destroy(BackendInit::instance->GetGameObject());
    Frames(1);
    ASSERT_EQ(BackendInit::instance.Get(), nullptr);
    const std::uint64_t posted = services->Gate()->Posted();
    transport_->Release();
    FramesUntil([&] { return services->Gate()->Posted() > posted; }, "the sign-in's handler");
    Frames(2);
    EXPECT_FALSE(log.Contains("User signed in successfully"));
    EXPECT_EQ(GameManager::instance->hearts, 0);

    LoadMenu();  // a new instance for the sign-up
    transport_->Hold();
    SignUpThroughPanel("cy@example.com", "Cy", kPassword, kPassword);
    eng->Destroy(BackendInit::instance->GetGameObject());
    Frames(1);
    transport_->Release();
    WaitForLine("Default data allocated for new user.");
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendInitTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
