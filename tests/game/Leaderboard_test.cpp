// The leaderboard buttons and screen of the menu and the game-service sign-in (Auth) that the
// screen starts the first time it is shown.
#include "game/accounts/Leaderboard.h"
#include "AccountsFixture.h"
#include "game/accounts/Auth.h"
#include "game/accounts/GameServiceIds.h"
#include "server/BackendConfig.h"
#include "services/GameService.h"

namespace accountstest {
namespace {

using grubtide::Leaderboard;

class LeaderboardTest : public AccountsTest {
protected:
    engine::GameObject* Panel() {
        for (const auto& o : eng->Objects()) {
            if (o->name == "Leaderboard Panel") {
                return o.get();
            }
        }
        return nullptr;
    }
    std::string Rows() {
        for (const auto& o : eng->Objects()) {
            if (o->name == "Leaderboard Rows") {
                return o->GetComponent<engine::Text>()->text;
            }
        }
        return "<no rows>";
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
};

TEST(GameServiceIds, TheServerKnowsTheGamesLeaderboard) {
    EXPECT_STREQ(Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard,
                 grubtide::server::kDefaultLeaderboardId);
}

// The button posts 100 each time; a new high score from the end panel is posted as it is, and
// the screen shows the player's best.
TEST_P(LeaderboardTest, PostsReachTheScreen) {
    LoadMenu();
    Click("Post Score Button");
    Click("Post Score Button");
    FramesUntil([&] { return log.Count("Score added to Leaderboard") == 2; }, "two posts");
    Leaderboard::ReportHighScore(*eng, 250);
    FramesUntil([&] { return log.Count("Score added to Leaderboard") == 3; }, "the high score");
    EXPECT_EQ(log.Count("Score failed to add Leaderboard"), 0);

    ASSERT_NE(Panel(), nullptr);
    EXPECT_FALSE(Panel()->ActiveSelf());
    Click("Leaderboard Button");
    FramesUntil([&] { return Panel()->ActiveSelf(); }, "the screen");
    EXPECT_EQ(Rows(), "1.  Player  250  (you)");
    Click("Close Leaderboard Button");
    EXPECT_FALSE(Panel()->ActiveSelf());
}

// Shown for the first time, the screen signs in to the game service and then to the account
// service with an access code; the box shows the user's display name, never ids or tokens.
TEST_P(LeaderboardTest, ShowingTheScreenSignsInThroughTheGameService) {
    LoadMenu();
    Click("Leaderboard Button");
    engine::Text* status = nullptr;
    FramesUntil(
        [&] {
            status = Get<engine::Text>("Game Service Status");
            return status != nullptr && status->text.find("FULLY") != std::string::npos;
        },
        "the account sign-in");
    EXPECT_EQ(status->text, "\nSuccess\nRequestServerSideAccess\n\nFULLY AUTHENTICATED\n\nPlayer");
    const UserPtr user = services->Accounts()->CurrentUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->displayName, "Player");
    EXPECT_EQ(status->text.find(user->uid), std::string::npos);
    EXPECT_EQ(status->text.find(services->Game()->Identity().playerId), std::string::npos);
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
    EXPECT_EQ(services->Accounts()->CurrentUser(), nullptr);

    // The leaderboard cannot be had either: nothing shows and nothing is logged.
    log.Clear();
    const std::uint64_t posted = services->Gate()->Posted();
    Click("Leaderboard Button");
    FramesUntil([&] { return services->Gate()->Posted() > posted; }, "the listing's answer");
    Frames(2);
    EXPECT_FALSE(Panel()->ActiveSelf());
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaderboardTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
