// The leaderboard buttons and screen of the menu and the game-service sign-in (Auth) that the
// screen starts the first time it is shown.
#include "game/accounts/Leaderboard.h"
#include "AccountsFixture.h"
#include "game/accounts/Auth.h"
#include "game/accounts/GameServiceIds.h"
#include "game/accounts/LeaderboardScreen.h"
#include "server/BackendConfig.h"
#include "server/PlayerNames.h"
#include "services/GameService.h"

namespace accountstest {
namespace {

using grubtide::Leaderboard;

class LeaderboardTest : public AccountsTest {
protected:
    engine::GameObject* Panel() { return FindAny("Leaderboard Panel"); }
    std::string TextOf(std::string_view name) {
        engine::GameObject* o = FindAny(name);
        auto* label = o != nullptr ? o->GetComponent<engine::Text>() : nullptr;
        return label != nullptr ? label->text : "<no " + std::string(name) + ">";
    }
    bool Shown(std::string_view name) {
        engine::GameObject* o = FindAny(name);
        return o != nullptr && o->ActiveInHierarchy();
    }
    // The rows as shown: "rank name score", with " (you)" where the highlight is on.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 1; i <= 10; ++i) {
            const std::string row = "Leaderboard Row " + std::to_string(i);
            if (TextOf(row + " Rank").empty()) {
                continue;
            }
            rows.push_back(TextOf(row + " Rank") + " " + TextOf(row + " Name") + " " +
                           TextOf(row + " Score") + (Shown(row + " Mark") ? " (you)" : ""));
        }
        return rows;
    }
    void OpenLeaderboard() {
        Click("Leaderboard Button");
        ASSERT_TRUE(Panel()->ActiveSelf()) << "the screen shows at once, loading";
        FramesUntil(
            [&] { return TextOf("Leaderboard Message").find("Loading") == std::string::npos; },
            "the listing");
    }
    // Registers the game's player id first, with another secret: the game's sign-in then fails.
    void TakeThePlayerId() {
        grubtide::services::GameServiceIdentity rival = services->Game()->Identity();
        rival.secret = "a-rival-secret-0123456789abcdefghijklmnopqrstuvwxyz";
        auto game = grubtide::services::GameService::Create(inner_, rival);
        const Status signedIn =
            Await<Status>([&](auto done) { game->Authenticate(std::move(done)); });
        ASSERT_TRUE(signedIn.IsOk()) << signedIn.Error();
        game->Shutdown();
    }
    [[nodiscard]] std::string DeviceName() {
        return grubtide::server::GeneratedPlayerName(services->Game()->Identity().playerId);
    }
};

TEST(GameServiceIds, TheServerKnowsTheGamesLeaderboard) {
    EXPECT_STREQ(Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard,
                 grubtide::server::kDefaultLeaderboardId);
}

// The button posts 100 each time; a new high score from the end panel is posted as it is, and
// the screen shows the player's best in columns, the player's own row highlighted, under a
// generated name (the game-service player has none of its own).
TEST_P(LeaderboardTest, PostsReachTheScreenInColumnsWithTheOwnRowMarked) {
    LoadMenu();
    Click("Post Score Button");
    Click("Post Score Button");
    FramesUntil([&] { return log.Count("Score added to Leaderboard") == 2; }, "two posts");
    Leaderboard::ReportHighScore(*eng, 250);
    FramesUntil([&] { return log.Count("Score added to Leaderboard") == 3; }, "the high score");
    EXPECT_EQ(log.Count("Score failed to add Leaderboard"), 0);
    EXPECT_TRUE(services->Outbox().Entries().empty());

    ASSERT_NE(Panel(), nullptr);
    EXPECT_FALSE(Panel()->ActiveSelf());
    OpenLeaderboard();
    EXPECT_EQ(Rows(), std::vector<std::string>{"1 " + DeviceName() + " 250 (you)"});
    EXPECT_EQ(TextOf("Leaderboard Message"), "");
    EXPECT_FALSE(Shown("Leaderboard Retry Button"));
    Click("Close Leaderboard Button");
    EXPECT_FALSE(Panel()->ActiveSelf());
}

// Regression: opening the leaderboard after an e-mail login ran the game-service sign-in, which
// signed in another account. Now the game service is linked to the e-mail account: it stays
// signed in, and its scores go under its name.
TEST_P(LeaderboardTest, WithAnEmailPlayerSignedInTheGameServiceSpeaksForThatPlayer) {
    const std::string uid = GameSignUp("ann@example.com", "Ann");
    const UserPtr ann = services->Accounts()->CurrentUser();
    LoadMenu();
    Leaderboard::ReportHighScore(*eng, 120);
    FramesUntil([&] { return log.Contains("Score added to Leaderboard"); }, "Ann's post");
    OpenLeaderboard();
    FramesUntil([&] { return TextOf("Game Service Line").find("FULLY") != std::string::npos; },
                "the game-service sign-in");
    Settle();
    EXPECT_EQ(services->Accounts()->CurrentUser(), ann) << "the same sign-in, not another";
    EXPECT_FALSE(log.Contains("Signed in "));
    EXPECT_TRUE(log.Contains("Game service linked to the signed-in account " + uid));
    EXPECT_EQ(TextOf("Game Service Status"),
              "\nSuccess\nRequestServerSideAccess\n\nFULLY AUTHENTICATED\n\nAnn");
    EXPECT_EQ(TextOf("Game Service Line"),
              "Success - RequestServerSideAccess - FULLY AUTHENTICATED - Ann");
    EXPECT_EQ(Rows(), std::vector<std::string>{"1 Ann 120 (you)"});

    // Signed out, posts go under the game-service player again: a row of its own.
    services->Accounts()->SignOut();
    Leaderboard::ReportHighScore(*eng, 90);
    FramesUntil([&] { return log.Count("Score added to Leaderboard") == 2; }, "the device's");
    OpenLeaderboard();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 Ann 120", "2 " + DeviceName() + " 90 (you)"}));
}

// With nobody signed in, the screen signs in to the game service and then to its own account
// with an access code; the box shows the account's name, never ids or tokens.
TEST_P(LeaderboardTest, WithNobodySignedInTheGameServiceUsesAnAccountOfItsOwn) {
    LoadMenu();
    OpenLeaderboard();
    FramesUntil([&] { return TextOf("Game Service Status").find("FULLY") != std::string::npos; },
                "the account sign-in");
    const std::string status = TextOf("Game Service Status");
    EXPECT_EQ(status,
              "\nSuccess\nRequestServerSideAccess\n\nFULLY AUTHENTICATED\n\n" + DeviceName());
    const UserPtr user = services->Accounts()->CurrentUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->displayName, DeviceName()) << "named as its leaderboard row";
    EXPECT_EQ(user->email, "");
    EXPECT_EQ(status.find(user->uid), std::string::npos);
    EXPECT_EQ(status.find(services->Game()->Identity().playerId), std::string::npos);
}

// Regression: a listing that failed was dropped without a word. Now the screen says so and
// offers a retry, and the log says why.
TEST_P(LeaderboardTest, AListingThatFailsSaysSoOffersARetryAndLogsWhy) {
    LoadMenu();
    Leaderboard::ReportHighScore(*eng, 40);
    FramesUntil([&] { return log.Contains("Score added to Leaderboard"); }, "the post");
    transport_->SetDown(true);
    log.Clear();
    OpenLeaderboard();
    EXPECT_EQ(TextOf("Leaderboard Message"), "The leaderboard is not available right now.");
    EXPECT_TRUE(Shown("Leaderboard Retry Button"));
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_TRUE(
        log.Contains("Leaderboard could not be loaded: Network error: Couldn't connect "
                     "to server"));
    EXPECT_EQ(log.Lines().front().level, engine::LogLevel::Warning);

    transport_->SetDown(false);
    Click("Leaderboard Retry Button");
    FramesUntil([&] { return !Rows().empty(); }, "the listing after the retry");
    EXPECT_EQ(Rows(), std::vector<std::string>{"1 " + DeviceName() + " 40 (you)"});
    EXPECT_FALSE(Shown("Leaderboard Retry Button"));
}

// An offline device hears that it is offline, not that the board is unavailable.
TEST_P(LeaderboardTest, OfflineTheScreenSaysSoAndOffersARetry) {
    LoadMenu();
    transport_->SetDown(true, "the device is offline");
    OpenLeaderboard();
    EXPECT_EQ(TextOf("Leaderboard Message"),
              "You are offline. The best scores show once you are online.");
    EXPECT_TRUE(Shown("Leaderboard Retry Button"));
}

TEST_P(LeaderboardTest, AFailedGameServiceSignInAppendsFailureAndGoesNoFurther) {
    TakeThePlayerId();
    LoadMenu();
    engine::GameObject& o = eng->CreateObject("Status Box");
    auto* text = o.AddComponent<engine::Text>();
    text->text = "Status:";
    auto* auth = o.AddComponent<grubtide::Auth>();
    auth->textBox = text;
    FramesUntil([&] { return text->text != "Status:"; }, "the sign-in's answer");
    Settle();
    EXPECT_EQ(text->text, "Status:Failure");
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "warning: Game-service sign-in failed: Wrong player secret"});
    EXPECT_EQ(services->Accounts()->CurrentUser(), nullptr);

    // The leaderboard cannot be had either: the screen says so, the log says why.
    log.Clear();
    OpenLeaderboard();
    EXPECT_EQ(TextOf("Leaderboard Message"), "The leaderboard is not available right now.");
    FramesUntil([&] { return TextOf("Game Service Line") == "Failure"; }, "the screen's sign-in");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "warning: Leaderboard could not be loaded: Wrong player secret",
                           "warning: Game-service sign-in failed: Wrong player secret"}));
}

TEST(LeaderboardScreenNames, NamesAreOneLineOfPlainTextCutToFitTheirColumn) {
    using grubtide::LeaderboardScreen;
    const std::string forty(40, 'a');
    EXPECT_EQ(LeaderboardScreen::PlainName(forty + "bcd"), forty);
    EXPECT_EQ(LeaderboardScreen::PlainName("Ann\nB\tC\x7f"), "Ann B C ");
    EXPECT_EQ(LeaderboardScreen::PlainName("Zo\u00eb \u2603"), "Zo\u00eb \u2603");
    EXPECT_EQ(LeaderboardScreen::ColumnName("Ann"), "Ann");
    EXPECT_EQ(LeaderboardScreen::ColumnName(forty), std::string(23, 'a') + "\u2026");
    EXPECT_EQ(LeaderboardScreen::OneLine("\nSuccess\nA\n\nB\n\nAnn"), "Success - A - B - Ann");
}

// A score fits its column whatever its size: whole up to seven digits, then three figures,
// never more than the score.
TEST(LeaderboardScreenScores, AnyScoreFitsItsColumn) {
    using grubtide::LeaderboardScreen;
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {9'999'999, "9999999"},
        {10'000'000, "10.0M"},
        {123'456'789, "123M"},
        {999'999'999, "999M"},
        {1'000'000'000, "1.00B"},
        {45'678'901'234, "45.6B"},
        {999'999'999'999'999, "999T"},
        {1'000'000'000'000'000, "1.00e15"},
        {9'223'372'036'854'775'807, "9.22e18"},
    };
    for (const auto& [score, shown] : cases) {
        EXPECT_EQ(LeaderboardScreen::ColumnScore(score), shown) << score;
        EXPECT_LE(std::string(shown).size(), LeaderboardScreen::kScoreCharacters);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaderboardTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
