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

}  // namespace
}  // namespace accountstest
