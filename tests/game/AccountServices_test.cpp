// The game's services holder on its offline default: the server logic in-process on a SQLite
// file in the preference folder, kept from one run to the next.
#include "AccountsFixture.h"

namespace accountstest {
namespace {

TEST(GameServices, TheOfflineDefaultKeepsAccountsAndRecordsInThePreferenceFolder) {
    grubtide::testing::TempFolder folder;
    grubtide::testing::ManualClock clock;
    grubtide::AccountServicesOptions options;
    options.prefDir = folder.Path() / "prefs";
    options.deviceId = "0123456789abcdef0123456789abcdef";
    options.localBackend.cheapPasswordHashing = true;
    options.localBackend.clock = clock.AsClock();  // the secret: made once in a file beside the db

    std::string uid;
    {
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
class ServicesQuitTest : public AccountsTest {};

TEST_P(ServicesQuitTest, QuittingCutsOffWhatTheServerHasNotAnsweredAndSaysWhy) {
    const std::string closing = Status::kClosing;
    const struct {
        const char* held;  // the requests the server never answers
        std::string line;
    } cases[] = {
        {"/v1/accounts", "error: Account creation was canceled: " + closing},
        {"/v1/db/", "error: Error setting default data: " + closing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        if (&c != &cases[0]) {  // a fresh game for each case
            TearDown();
            SetUp();
        }
        LoadMenu();
        transport_->Hold(c.held);
        SignUpThroughPanel("ann@example.com", "Ann", kPassword, kPassword);
        // Frames until the sign-up waits on the held request (the record write comes after
        // the account): the services are then no longer idle.
        for (int i = 0; i < 50 && services->WaitIdle(std::chrono::milliseconds(5)); ++i) {
            Frames(1);
        }
        log.Clear();
        services->Gate()->Detach();
        services->Shutdown(std::chrono::milliseconds(50));
        EXPECT_EQ(Lines(),
                  (std::vector<std::string>{"warning: Quitting: the services were still waiting "
                                            "for the server after 50 ms; the rest is cut off",
                                            c.line}));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServicesQuitTest,
                         ::testing::Values(Kind::kHttp, Kind::kInProcess), KindName);

}  // namespace
}  // namespace accountstest
