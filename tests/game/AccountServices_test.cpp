// The game's services holder on its offline default: the server logic in-process on a SQLite
// file in the preference folder, kept from one run to the next.
#include "AccountsFixture.h"
#include "GameTransport.h"
#include "game/accounts/GameServiceIds.h"
#include "game/accounts/Leaderboard.h"

namespace accountstest {
namespace {

TEST(GameServices, TheOfflineDefaultKeepsAccountsAndRecordsInThePreferenceFolder) {
    grubtide::testing::TempFolder folder;
    grubtide::testing::ManualClock clock;
    grubtide::services::InProcessOptions local;
    local.cheapPasswordHashing = true;
    local.clock = clock.AsClock();  // the secret: made once in a file beside the db
    const grubtide::TransportMaker offline = grubtide::GameTransport("", local);
    grubtide::AccountServicesOptions options;
    options.prefDir = folder.Path() / "prefs";
    options.deviceId = "0123456789abcdef0123456789abcdef";

    std::string uid;
    {
        options.transport = offline(options.prefDir);
        auto services = grubtide::AccountServices::Create(options);
        const Result<UserPtr> user = Await<Result<UserPtr>>([&](auto done) {
            services->Accounts()->CreateUser("ann@example.com", kPassword, "Ann", done);
        });
        ASSERT_TRUE(user.status.IsOk()) << user.status.Error();
        uid = user.value->uid;
        const Status written = Await<Status>([&](auto done) {
            services->Database()
                ->RootReference()
                .Child("users/" + uid + "/hearts")
                .SetValue(4, done);
        });
        ASSERT_TRUE(written.IsOk()) << written.Error();
        services->Shutdown();
    }
    EXPECT_TRUE(std::filesystem::exists(options.prefDir / "backend.db"));

    options.transport = offline(options.prefDir);
    auto again = grubtide::AccountServices::Create(options);
    const Result<UserPtr> user = Await<Result<UserPtr>>(
        [&](auto done) { again->Accounts()->SignIn("ann@example.com", kPassword, done); });
    ASSERT_TRUE(user.status.IsOk()) << user.status.Error();
    EXPECT_EQ(user.value->uid, uid);
    const auto read = Await<Result<grubtide::services::DataSnapshot>>([&](auto done) {
        again->Database()->RootReference().Child("users/" + uid + "/hearts").GetValueOnce(done);
    });
    ASSERT_TRUE(read.status.IsOk()) << read.status.Error();
    EXPECT_EQ(read.value.GetValue().ToText(), "4");
    again->Shutdown();
}

// Regression: quitting waited for every queued request however long the server took, and a
// request that ended with the game logged an empty reason. Now quitting waits a grace period,
// then cuts off what is left, and each handler says why.
class ServicesQuitTest : public AccountsTest {
public:  // the case table calls it
    using AccountsTest::eng;
    using AccountsTest::SignUpThroughPanel;
};

TEST_P(ServicesQuitTest, QuittingCutsOffWhatTheServerHasNotAnsweredAndSaysWhy) {
    const std::string closing = Status::kClosing;
    const auto signUp = [](ServicesQuitTest& t) {
        t.SignUpThroughPanel("ann@example.com", "Ann", kPassword, kPassword);
    };
    const struct {
        const char* held;  // the requests the server never answers
        std::function<void(ServicesQuitTest&)> act;
        std::string line;
    } cases[] = {
        {"/v1/accounts", signUp, "error: Account creation was canceled: " + closing},
        {"/v1/db/", signUp, "error: Error setting default data: " + closing},
        {"/v1/games",
         [](ServicesQuitTest& t) { grubtide::Leaderboard::ReportHighScore(*t.eng, 70); },
         "warning: Score post cut off by quitting (" + closing +
             "); it stays queued for the next start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        if (&c != &cases[0]) {  // a fresh game for each case
            TearDown();
            SetUp();
        }
        LoadMenu();
        transport_->Hold(c.held);
        c.act(*this);
        // Frames until the work waits on the held request (a record write comes after the
        // account it belongs to).
        FramesUntil([&] { return transport_->Waiting() > 0; }, "the held request");
        log.Clear();
        services->Gate()->Detach();
        services->Shutdown(std::chrono::milliseconds(50));
        EXPECT_EQ(Lines(),
                  (std::vector<std::string>{"warning: Quitting: the services were still waiting "
                                            "for the server after 50 ms; the rest is cut off",
                                            c.line}));
    }
}

// Regression: a score posted while the server was down was lost. Now it waits in the outbox
// in the preference folder, is retried, and arrives once, after a restart too.
TEST_P(ServicesQuitTest, AScorePostedWhileTheServerIsDownArrivesOnceAfterARestart) {
    LoadMenu();
    transport_->SetDown(true);
    grubtide::Leaderboard::ReportHighScore(*eng, 250);  // what the end panel does for a new best
    FramesUntil([&] { return log.Contains("Score failed to add Leaderboard"); }, "the failure");
    Frames(2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "info: Score failed to add Leaderboard",
                           "warning: Score post failed: Network error: Couldn't connect to "
                           "server; it stays queued and is tried again in 1 s"}));
    ASSERT_EQ(services->Outbox().Entries().size(), 1u);

    RestartServices();  // quit, and start again with the server back
    transport_->SetDown(false);
    ASSERT_EQ(services->Outbox().Entries().size(), 1u) << "kept in the preference folder";
    log.Clear();
    FramesUntil([&] { return log.Contains("Score added to Leaderboard"); }, "the score");
    EXPECT_EQ(Lines(), std::vector<std::string>{"info: Score added to Leaderboard"});
    EXPECT_TRUE(services->Outbox().Entries().empty());

    RestartServices();
    Frames(30);
    EXPECT_EQ(log.Count("Score added to Leaderboard"), 1) << "sent once, not again";
    const auto top =
        Await<Result<std::vector<grubtide::services::LeaderboardEntry>>>([&](auto done) {
            services->Game()->Authenticate([&, done](const Status&) {
                services->Game()->LoadTopScores(
                    Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard, 10, done);
            });
        });
    ASSERT_TRUE(top.status.IsOk()) << top.status.Error();
    ASSERT_EQ(top.value.size(), 1u);
    EXPECT_EQ(top.value[0].score, 250);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServicesQuitTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
