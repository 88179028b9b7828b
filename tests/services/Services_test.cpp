// The service clients against the real backend, once over HTTP to a server on a free loopback
// port and once in-process on a local SQLite file: one test body for both transports.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "SilentServer.h"
#include "TestServer.h"
#include "server/LoginThrottle.h"
#include "server/PathKey.h"
#include "server/PlayerNames.h"
#include "services/AccountService.h"
#include "services/CloudDatabase.h"
#include "services/DeviceSession.h"
#include "services/GameService.h"
#include "services/HttpTransport.h"
#include "services/inprocess/InProcessTransport.h"

namespace grubtide::services {
namespace {

using testing::ManualClock;
using testing::SilentServer;
using testing::TempFolder;
using testing::TestServer;

// Drives the service clients end to end and turns their completion handlers back into return
// values. The fixture's SetUp picks a transport from the test parameter and points clock_ at the
// clock its backend reads, so the parameterised tests pass time by advancing it instead of
// sleeping. Its helpers build clients on that shared transport, start one asynchronous call and
// block on a Waiter until the handler delivers, so a write has finished before the next step
// reads. Clients made within a test share one backend but hold their own sign-in. The standalone
// tests at the end build their own servers and transports or check plain status values.
constexpr const char* kPassword = "correct horse";
constexpr const char* kBoard = server::kDefaultLeaderboardId;
// In milliseconds, the unit of the clocks, leases and timeouts here: 11 * kMinute is 660000.
constexpr std::int64_t kMinute = 60 * 1000;

// Waits for one completion handler's value.
template <typename T>
class Waiter {
public:
    // The handler captures this and hands a copy of the value to the promise, so the Waiter must
    // stay in place and alive until the call completes. A promise takes one value and a second
    // set_value throws, which is why each call below gets a fresh Waiter.
    [[nodiscard]] std::function<void(const T&)> Callback() {
        return [this](const T& value) { promise_.set_value(value); };
    }
    // Blocks with no time limit, so a handler that is never called hangs the test instead of
    // failing it. The future is emptied by get(), so call this once per Waiter.
    [[nodiscard]] T Get() { return future_.get(); }

private:
    std::promise<T> promise_;
    // Must stay declared after promise_: members are initialised in declaration order, and
    // get_future() needs a constructed promise.
    std::future<T> future_ = promise_.get_future();
};

enum class TransportKind { kHttp, kInProcess };

class ServicesTest : public ::testing::TestWithParam<TransportKind> {
protected:
    // Both branches have to set transport_ and clock_. If clock_ pointed at a clock the backend
    // does not read, Advance would change nothing and the expiry and throttling tests would fail.
    void SetUp() override {
        if (GetParam() == TransportKind::kHttp) {
            server_ = std::make_unique<TestServer>(true);
            clock_ = &server_->Clock();
            transport_ = std::make_shared<HttpTransport>(server_->BaseUrl());
        } else {
            InProcessOptions options;
            options.databaseFile = folder_.Path() / "local.db";
            options.cheapPasswordHashing = true;
            options.clock = localClock_.AsClock();  // the secret: made in a file beside the db
            clock_ = &localClock_;
            transport_ = std::make_shared<InProcessTransport>(std::move(options));
        }
    }

    struct Player {
        std::shared_ptr<AccountService> accounts;
        std::shared_ptr<CloudDatabase> database;
    };

    // The database client is given this player's account client as its source of identity, so its
    // requests are made as whoever is signed in there. Two calls give two independent sign-ins on
    // one backend, which is how Ann and Bob can be signed in side by side.
    Player NewPlayer() {
        Player player;
        player.accounts = AccountService::Create(transport_);
        player.database = CloudDatabase::Create(transport_, {player.accounts});
        return player;
    }

    Result<UserPtr> SignUp(AccountService& accounts, const std::string& email,
                           const std::string& password = kPassword) {
        Waiter<Result<UserPtr>> done;
        accounts.CreateUser(email, password, std::string("Ann"), done.Callback());
        return done.Get();
    }

    Result<UserPtr> SignIn(AccountService& accounts, const std::string& email,
                           const std::string& password = kPassword) {
        Waiter<Result<UserPtr>> done;
        accounts.SignIn(email, password, done.Callback());
        return done.Get();
    }

    // A signed-up player and a reference to its own record.
    std::pair<Player, DatabaseReference> SignedUpPlayer(const std::string& email) {
        Player player = NewPlayer();
        const Result<UserPtr> user = SignUp(*player.accounts, email);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void. The test therefore carries on after a failed sign-up, and the null check below
        // keeps it from dereferencing a missing user.
        EXPECT_TRUE(user.status.IsOk()) << user.status.Error();
        const std::string uid = user.value ? user.value->uid : "";
        return {player, player.database->RootReference().Child("users/" + uid)};
    }

    // Returns after the backend has answered, so a Read that follows sees the outcome of this
    // write.
    static Status Set(const DatabaseReference& ref, Value value) {
        Waiter<Status> done;
        ref.SetValue(std::move(value), done.Callback());
        return done.Get();
    }

    static Result<DataSnapshot> Read(const DatabaseReference& ref) {
        Waiter<Result<DataSnapshot>> done;
        ref.GetValueOnce(done.Callback());
        return done.Get();
    }

    // Gives the value as compact JSON text with keys in stored order, so callers compare order as
    // well as content. A failed read is recorded as a test failure, but the text of whatever value
    // came back is still returned.
    static std::string Stored(const DatabaseReference& ref) {
        const Result<DataSnapshot> read = Read(ref);
        EXPECT_TRUE(read.status.IsOk()) << read.status.Error();
        return read.value.GetValue().ToText();
    }

    // Id and secret are both derived from the name: "Gamer" becomes player-Gamer with a secret
    // starting secret-of-Gamer. Two players in one test therefore need different names, as the
    // same name would be the same player.
    std::shared_ptr<GameService> SignedInGamer(const std::string& name) {
        GameServiceIdentity identity;
        identity.playerId = "player-" + name;
        identity.secret = "secret-of-" + name + "-0123456789abcdefghijklmnop";
        identity.displayName = name;
        auto game = GameService::Create(transport_, identity);
        Waiter<Status> done;
        game->Authenticate(done.Callback());
        const Status status = done.Get();
        EXPECT_TRUE(status.IsOk()) << status.Error();
        return game;
    }

    static Result<std::string> AccessCode(GameService& game) {
        Waiter<Result<std::string>> done;
        game.RequestServerSideAccess(true, done.Callback());
        return done.Get();
    }

    // Members are destroyed in reverse order, so transport_ goes first, then server_, then the
    // clock and the folder. Keep folder_ and localClock_ above transport_, because the in-process
    // backend is set up with both.
    TempFolder folder_;
    ManualClock localClock_;
    std::unique_ptr<TestServer> server_;
    // Not owned: points at the test server's clock or at localClock_, and is null until SetUp has
    // run.
    ManualClock* clock_ = nullptr;
    std::shared_ptr<Transport> transport_;
};

TEST_P(ServicesTest, SignUpThenSignInReadsAndWritesTheOwnRecord) {
    Player player = NewPlayer();
    // Atomic, so the count is right whichever thread runs the handler.
    std::atomic<int> changes = 0;
    [[maybe_unused]] const auto subscription =
        player.accounts->SubscribeStateChanged([&] { ++changes; });

    const Result<UserPtr> created = SignUp(*player.accounts, "ann@example.com");
    ASSERT_TRUE(created.status.IsOk()) << created.status.Error();
    EXPECT_EQ(created.value->email, "ann@example.com");
    EXPECT_EQ(created.value->ToString(), "Ann");
    // Compares pointers, not contents: the client keeps the very object it handed to the
    // completion handler.
    EXPECT_EQ(player.accounts->CurrentUser(), created.value);

    player.accounts->SignOut();
    EXPECT_EQ(player.accounts->CurrentUser(), nullptr);
    const Result<UserPtr> signedIn = SignIn(*player.accounts, "ann@example.com");
    ASSERT_TRUE(signedIn.status.IsOk()) << signedIn.status.Error();
    EXPECT_EQ(signedIn.value->uid, created.value->uid);
    EXPECT_NE(signedIn.value, created.value);  // a new sign-in is a new user object
    // The count is read straight after the last completion, so this also needs the state-change
    // handlers to have run before the completion handler is called.
    EXPECT_EQ(changes.load(), 3);              // sign-up, sign-out, sign-in

    const DatabaseReference record =
        player.database->RootReference().Child("users").Child(signedIn.value->uid);
    ASSERT_TRUE(
        Set(record, Value::MapOf({{"username", "Ann"}, {"hearts", 5}, {"score", 0}})).IsOk());
    const Result<DataSnapshot> read = Read(record);
    ASSERT_TRUE(read.status.IsOk()) << read.status.Error();
    ASSERT_TRUE(read.value.Exists());
    std::vector<std::string> keys;
    for (const DataSnapshot& child : read.value.Children()) {
        keys.push_back(child.Key() + "=" + child.GetValue().ToText());
    }
    // The children come back in the order they were written. Sorted by name they would read
    // hearts, score, username.
    EXPECT_EQ(keys, (std::vector<std::string>{"username=Ann", "hearts=5", "score=0"}));
    EXPECT_FALSE(Read(record.Child("missing")).value.Exists());
    EXPECT_EQ(Read(record.Child("hearts")).value.GetValue().AsInteger(), 5);
}

TEST_P(ServicesTest, WrongPasswordAndUnknownAddressGetTheSameAnswer) {
    auto [player, record] = SignedUpPlayer("ann@example.com");
    player.accounts->SignOut();
    const Result<UserPtr> wrongPassword = SignIn(*player.accounts, "ann@example.com", "not it!!");
    const Result<UserPtr> unknownAddress = SignIn(*player.accounts, "bob@example.com");
    EXPECT_TRUE(wrongPassword.status.IsFailed());
    // Refused is the narrower state: a refused request would be refused again if sent unchanged,
    // while one that merely failed may pass later. Every refused status is also a failed one, as
    // StatusTest checks.
    EXPECT_FALSE(wrongPassword.status.IsRefused()) << "a 401 may pass on a later try";
    EXPECT_EQ(wrongPassword.status.Error(), "Wrong e-mail or password");
    // The two answers must match word for word, or a caller could tell from them which addresses
    // have an account.
    EXPECT_EQ(unknownAddress.status.Error(), wrongPassword.status.Error());
    EXPECT_EQ(player.accounts->CurrentUser(), nullptr);
}

TEST_P(ServicesTest, SignUpRefusesTakenAndMalformedInput) {
    auto [first, record] = SignedUpPlayer("ann@example.com");
    struct Case {
        const char* email;
        const char* password;
        const char* error;
    };
    // The second row differs from the existing account only in letter case, so addresses have to
    // be compared without regard to case. The fourth has no dot in its domain, and "short" is 5
    // characters against a minimum of 8.
    const Case cases[] = {
        {"ann@example.com", kPassword, "An account with this e-mail address already exists"},
        {"ANN@Example.com", kPassword, "An account with this e-mail address already exists"},
        {"not-an-address", kPassword, "Invalid e-mail address"},
        {"ann@example", kPassword, "Invalid e-mail address"},
        {"", kPassword, "Invalid e-mail address"},
        {"bob@example.com", "short", "Password must be at least 8 characters"},
    };
    for (const Case& c : cases) {
        // A new client for each row, so CurrentUser starts out null and the check at the end of
        // the loop speaks for this sign-up alone.
        Player player = NewPlayer();
        const Result<UserPtr> result = SignUp(*player.accounts, c.email, c.password);
        EXPECT_TRUE(result.status.IsRefused()) << c.email << ": a 4xx never passes unchanged";
        EXPECT_EQ(result.status.Error(), c.error) << c.email;
        EXPECT_EQ(player.accounts->CurrentUser(), nullptr);
    }
}

TEST_P(ServicesTest, UsersCannotTouchEachOthersRecords) {
    auto [ann, annRecord] = SignedUpPlayer("ann@example.com");
    auto [bob, bobRecord] = SignedUpPlayer("bob@example.com");
    ASSERT_TRUE(Set(annRecord, Value::MapOf({{"hearts", 5}})).IsOk());
    // Taken before the forbidden calls and compared at the end, so a call that answered
    // "Permission denied" yet still wrote something would show.
    const std::string before = Stored(annRecord);

    // The same path as Ann's own reference, but reached through Bob's database client, so the
    // identity behind the request is the one difference.
    const DatabaseReference annAsSeenByBob = bob.database->RootReference().Child(annRecord.Path());
    EXPECT_EQ(Read(annAsSeenByBob).status.Error(), "Permission denied");
    EXPECT_EQ(Set(annAsSeenByBob, Value::MapOf({{"hearts", 99}})).Error(), "Permission denied");
    EXPECT_EQ(Set(annAsSeenByBob.Child("hearts"), 99).Error(), "Permission denied");
    Waiter<Status> update;
    annAsSeenByBob.UpdateChildren({{"hearts", 99}}, update.Callback());
    EXPECT_EQ(update.Get().Error(), "Permission denied");
    Waiter<Result<MaxResult>> max;
    annAsSeenByBob.Child("hearts").SetMax(99, max.Callback());
    EXPECT_EQ(max.Get().status.Error(), "Permission denied");
    // The parent of all the records is closed as well, although Bob owns a child of it; reading it
    // would give him every player's record at once.
    EXPECT_EQ(Read(bob.database->RootReference().Child("users")).status.Error(),
              "Permission denied");
    EXPECT_EQ(Stored(annRecord), before);
}

TEST_P(ServicesTest, BadKeysAreRefusedAndWriteNothing) {
    auto [player, record] = SignedUpPlayer("ann@example.com");
    ASSERT_TRUE(Set(record, Value::MapOf({{"hearts", 5}})).IsOk());
    const std::string before = Stored(record);
    // Covers the empty key, the relative path names "." and "..", the percent-encoded form of
    // "..", a dot inside a key, a control character, "$" and brackets, and a key one byte over the
    // length limit.
    const std::string keys[] = {"",       ".",   "..",
                                "%2e%2e", "a.b", "a\x01",
                                "$key",   "[0]", std::string(server::kMaxKeyBytes + 1, 'k')};
    for (const std::string& key : keys) {
        // The empty key matters most here: if Child("") quietly meant the record itself, this
        // write would replace the whole record with 1.
        const Status status = Set(record.Child(key), 1);
        EXPECT_TRUE(status.IsFailed()) << key;
        EXPECT_NE(status.Error().find("Invalid key"), std::string::npos) << status.Error();
        // The same key as a map entry instead of a path segment, because a bad key can arrive by
        // either route. Here the failure alone is checked, not its wording.
        const Status inMap = Set(record, Value::MapOf({{key, 1}}));
        EXPECT_TRUE(inMap.IsFailed()) << key;
    }
    // The doubled slash leaves an empty segment between a and b, which counts as an invalid key
    // and is not collapsed into a/b.
    EXPECT_TRUE(Set(record.Child("a//b"), 1).IsFailed());
    EXPECT_EQ(Stored(record), before);
}

TEST_P(ServicesTest, MalformedAndOversizedBodiesWriteNothing) {
    // Straight through the transport, as a broken or hostile client would send them.
    const TransportResponse signUp = transport_->Send(
        {"POST", "/v1/accounts", "", R"({"email":"ann@example.com","password":"correct horse"})"});
    ASSERT_EQ(signUp.status, 201) << signUp.body;
    const auto body = nlohmann::json::parse(signUp.body);
    const std::string token = body["token"];
    const std::string target = "/v1/db/users/" + body["user"]["uid"].get<std::string>();
    // The known starting value. The last check of the test expects exactly this text back, so a
    // write by any of the bad bodies in between would be noticed.
    ASSERT_EQ(transport_->Send({"PUT", target, token, R"({"value":{"score":1}})"}).status, 200);

    struct Case {
        const char* name;
        std::string method;
        std::string body;
        int status;
    };
    // Some rows are well-formed JSON and fail for another reason: 1e999 is beyond the range of a
    // double, which ends near 1.8e308, and the oversized body is a valid text value of 71680
    // characters, so its 413 comes from size alone. The byte 0xff never occurs in valid UTF-8.
    const Case cases[] = {
        {"cut short", "PUT", R"({"value":{"score":)", 400},
        {"trailing comma", "PUT", R"({"value":{"score":2},})", 400},
        {"not an object", "PUT", R"([1,2])", 400},
        {"no value", "PUT", R"({"valu":2})", 400},
        {"list value", "PUT", R"({"value":[2]})", 400},
        {"boolean value", "PUT", R"({"value":{"score":true}})", 400},
        {"bad UTF-8", "PUT", "{\"value\":\"\xff\"}", 400},
        {"huge number", "PUT", R"({"value":1e999})", 400},
        {"oversized", "PUT", R"({"value":")" + std::string(70 * 1024, 'x') + R"("})", 413},
        {"children not a map", "PATCH", R"({"children":5})", 400},
        {"unknown operation", "POST", R"({"op":"min","value":0})", 400},
        {"max of a text", "POST", R"({"op":"max","value":"9"})", 400},
    };
    for (const Case& c : cases) {
        const TransportResponse response = transport_->Send({c.method, target, token, c.body});
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
        // Whatever the status code, the body has to carry an error field.
        EXPECT_NE(response.body.find("\"error\""), std::string::npos) << c.name;
    }
    EXPECT_EQ(transport_->Send({"GET", target, token, ""}).body,
              R"({"exists":true,"value":{"score":1}})");
}

TEST_P(ServicesTest, AtomicOperationsKeepWhatTheyShould) {
    auto [player, record] = SignedUpPlayer("ann@example.com");
    ASSERT_TRUE(
        Set(record, Value::MapOf({{"username", "Ann"}, {"hearts", 5}, {"score", 0}})).IsOk());

    Waiter<Status> update;
    // Changes the named children and leaves the others alone: from Ann, 5, 0 the record goes to
    // Ann, 3, 40, with username untouched and the key order kept.
    record.UpdateChildren({{"hearts", 3}, {"score", 40}}, update.Callback());
    ASSERT_TRUE(update.Get().IsOk());
    EXPECT_EQ(Stored(record), R"({"username":"Ann","hearts":3,"score":40})");

    const auto setMax = [&](std::int64_t value) {
        Waiter<Result<MaxResult>> done;
        record.Child("highscore").SetMax(value, done.Callback());
        return done.Get();
    };
    // There is no highscore child yet, so the first value is stored whatever it is and counts as a
    // change.
    EXPECT_TRUE(setMax(120).value.changed);
    const Result<MaxResult> lower = setMax(100);
    ASSERT_TRUE(lower.status.IsOk()) << lower.status.Error();
    // A lower value is not an error: the call succeeds, reports no change and returns the 120 that
    // stays stored. The equal value below behaves the same, so only a strictly greater one writes.
    EXPECT_FALSE(lower.value.changed);
    EXPECT_EQ(lower.value.stored, 120);
    EXPECT_FALSE(setMax(120).value.changed);
    EXPECT_EQ(Read(record.Child("highscore")).value.GetValue().AsInteger(), 120);

    const auto createIfAbsent = [&](const DatabaseReference& ref, Value value) {
        Waiter<Result<bool>> done;
        ref.CreateIfAbsent(std::move(value), done.Callback());
        return done.Get();
    };
    const Result<bool> kept = createIfAbsent(record, Value::MapOf({{"hearts", 5}, {"score", 0}}));
    ASSERT_TRUE(kept.status.IsOk()) << kept.status.Error();
    // False means that a record was already there. The text below confirms it: hearts is still 3,
    // not the 5 offered, and highscore stands last because it was added last.
    EXPECT_FALSE(kept.value);
    EXPECT_EQ(Stored(record), R"({"username":"Ann","hearts":3,"score":40,"highscore":120})");

    auto [fresh, freshRecord] = SignedUpPlayer("bob@example.com");
    // Signing up does not create a record by itself, so this call finds nothing and stores its
    // value.
    EXPECT_TRUE(createIfAbsent(freshRecord, Value::MapOf({{"hearts", 5}, {"score", 0}})).value);
    EXPECT_EQ(Stored(freshRecord), R"({"hearts":5,"score":0})");
}

TEST_P(ServicesTest, AccessCodesWorkOnceAndExpire) {
    auto game = SignedInGamer("Gamer");
    Player player = NewPlayer();
    const auto signInWith = [&](const std::string& code) {
        Waiter<Result<UserPtr>> done;
        player.accounts->SignInWithGameServiceCode(code, done.Callback());
        return done.Get();
    };

    const Result<std::string> code = AccessCode(*game);
    ASSERT_TRUE(code.status.IsOk()) << code.status.Error();
    const Result<UserPtr> first = signInWith(code.value);
    ASSERT_TRUE(first.status.IsOk()) << first.status.Error();
    EXPECT_EQ(first.value->ToString(), "Gamer");
    // The first sign-in used the code up. A spent code gets the same answer as the made-up one at
    // the end of the test, while an unused but old code gets a message of its own.
    EXPECT_EQ(signInWith(code.value).status.Error(), "Access code is invalid or already used");

    const Result<std::string> late = AccessCode(*game);
    // The code has to be issued before the clock moves. This one was never used, so age is the
    // sole reason left for refusing it.
    clock_->Advance(11 * kMinute);
    EXPECT_EQ(signInWith(late.value).status.Error(), "Access code has expired");

    const Result<UserPtr> again = signInWith(AccessCode(*game).value);
    ASSERT_TRUE(again.status.IsOk()) << again.status.Error();
    EXPECT_EQ(again.value->uid, first.value->uid);  // the player's linked account
    EXPECT_EQ(signInWith("made-up-code").status.Error(), "Access code is invalid or already used");
}

TEST_P(ServicesTest, LeaderboardKeepsBestsInOrderWithTiesToTheEarlierAchiever) {
    auto first = SignedInGamer("First");
    auto second = SignedInGamer("Second");
    auto third = SignedInGamer("Third");
    const auto report = [](GameService& game, std::int64_t score, const char* board = kBoard) {
        Waiter<Result<ScoreReport>> done;
        game.ReportScore(board, score, done.Callback());
        return done.Get();
    };
    EXPECT_TRUE(report(*first, 100).value.improved);
    // Puts one second between the two scores of 100. Without it both would carry the same time and
    // the tie could not be decided by who got there first.
    clock_->Advance(1000);
    EXPECT_TRUE(report(*second, 100).value.improved);
    EXPECT_TRUE(report(*third, 150).value.improved);
    // First's 90 is below its 100, so the stored best stays. First also keeps its place ahead of
    // Second below, so a worse report must not renew the time of the best score.
    const Result<ScoreReport> lower = report(*first, 90);
    ASSERT_TRUE(lower.status.IsOk()) << lower.status.Error();
    EXPECT_FALSE(lower.value.improved);
    EXPECT_EQ(lower.value.best, 100);
    EXPECT_EQ(report(*first, 5, "some_other_board").status.Error(), "Unknown leaderboard");

    Waiter<Result<std::vector<LeaderboardEntry>>> listed;
    second->LoadTopScores(kBoard, 10, listed.Callback());
    const auto top = listed.Get();
    ASSERT_TRUE(top.status.IsOk()) << top.status.Error();
    ASSERT_EQ(top.value.size(), 3u);
    const std::pair<const char*, std::int64_t> expected[] = {
        {"Third", 150}, {"First", 100}, {"Second", 100}};
    // Tied scores do not share a rank: First and Second, both on 100, are 2 and 3. The list was
    // loaded by Second, so the row at index 2 is the one marked as self.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(top.value[i].rank, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(top.value[i].displayName, expected[i].first);
        EXPECT_EQ(top.value[i].score, expected[i].second);
        EXPECT_EQ(top.value[i].isSelf, i == 2);
    }
}

// With an e-mail account signed in, the game service posts and lists as that account: its
// scores go under its own name, apart from the device's game-service player, whose row reads
// a generated name when it has none of its own.
TEST_P(ServicesTest, ScoresOfASignedInAccountGoUnderThatAccount) {
    auto [ann, annRecord] = SignedUpPlayer("ann@example.com");
    const std::string annUid = ann.accounts->CurrentUser()->uid;
    GameServiceIdentity device;
    device.playerId = "device-player";
    device.secret = "secret-of-the-device-0123456789abcdefghijklmnop";  // no name of its own
    // The account client is passed in so that the game service can act for the account signed in
    // there as well as for the device's own player.
    auto game = GameService::Create(transport_, device, ann.accounts);
    Waiter<Status> signedIn;
    game->Authenticate(signedIn.Callback());
    ASSERT_TRUE(signedIn.Get().IsOk());
    // The last argument says whom to post as: the uid of the signed-in account, or an empty text
    // for the device's own player.
    const auto report = [&](std::int64_t score, const std::string& as) {
        Waiter<Result<ScoreReport>> done;
        game->ReportScore(kBoard, score, done.Callback(), as);
        return done.Get().status;
    };
    const auto list = [&](const std::string& as) {
        Waiter<Result<std::vector<LeaderboardEntry>>> done;
        game->LoadTopScores(kBoard, 10, done.Callback(), as);
        const auto top = done.Get();
        EXPECT_TRUE(top.status.IsOk()) << top.status.Error();
        std::vector<std::string> rows;
        for (const LeaderboardEntry& e : top.value) {
            rows.push_back(std::to_string(e.rank) + " " + e.displayName + " " +
                           std::to_string(e.score) + (e.isSelf ? " self" : ""));
        }
        return rows;
    };
    ASSERT_TRUE(report(120, annUid).IsOk());
    ASSERT_TRUE(report(80, "").IsOk());
    ASSERT_TRUE(report(100, annUid).IsOk());  // below Ann's best: kept as it was
    // Calls the server's own name generator with the same player id, so the expected name follows
    // any change to the generator.
    const std::string deviceName = server::GeneratedPlayerName("device-player");
    EXPECT_EQ(list(annUid),
              (std::vector<std::string>{"1 Ann 120 self", "2 " + deviceName + " 80"}));
    // Same rows, other viewer: the self mark follows the identity that asks, not the device it
    // asks from.
    EXPECT_EQ(list(""), (std::vector<std::string>{"1 Ann 120", "2 " + deviceName + " 80 self"}));

    // Another account on the same device gets a row of its own; one without a name a
    // generated one, the same every time.
    ann.accounts->SignOut();
    // The uid asked for must belong to the account signed in now. Ann has signed out, so the
    // report fails instead of landing on the device's player.
    EXPECT_EQ(report(500, annUid).Error(), GameService::kNotSignedInAs);
    Waiter<Result<UserPtr>> nameless;
    // Bypasses the SignUp helper, which would name the account Ann; this account must have no
    // name.
    ann.accounts->CreateUser("cy@example.com", kPassword, std::nullopt, nameless.Callback());
    const Result<UserPtr> cy = nameless.Get();
    ASSERT_TRUE(cy.status.IsOk()) << cy.status.Error();
    ASSERT_TRUE(report(90, cy.value->uid).IsOk());
    const std::vector<std::string> rows = list(cy.value->uid);
    ASSERT_EQ(rows.size(), 3u);
    // Cy's 90 ranks between Ann's 120 and the device's 80, so it is row index 1. The first 9 and
    // the last 8 characters are checked, which leaves out the generated part in between.
    EXPECT_EQ(rows[1].substr(0, 9), "2 Player ");
    EXPECT_EQ(rows[1].substr(rows[1].size() - 8), " 90 self");
    EXPECT_EQ(list(cy.value->uid), rows);
    game->Shutdown();
}

TEST_P(ServicesTest, SessionsExpire) {
    auto [player, record] = SignedUpPlayer("ann@example.com");
    auto game = SignedInGamer("Gamer");
    std::atomic<int> changes = 0;
    [[maybe_unused]] const auto subscription =
        player.accounts->SubscribeStateChanged([&] { ++changes; });
    ASSERT_TRUE(Set(record, Value::MapOf({{"hearts", 5}})).IsOk());

    // One minute past the lifetime, which is read from the default configuration instead of being
    // repeated here.
    clock_->Advance(server::BackendConfig{}.sessionLifetimeMs + kMinute);
    EXPECT_EQ(Read(record).status.Error(), "Session expired; sign in again");
    // The client learns of the expiry from the answer to the read above and then drops its user,
    // which raises the first of the two state changes counted at the end. The subscription was
    // made after the sign-up, so that one is not in the count.
    EXPECT_EQ(player.accounts->CurrentUser(), nullptr);

    // The game service still holds its identity and signs in again by itself.
    Waiter<Result<ScoreReport>> reported;
    game->ReportScore(kBoard, 10, reported.Callback());
    EXPECT_TRUE(reported.Get().status.IsOk());

    ASSERT_TRUE(SignIn(*player.accounts, "ann@example.com").status.IsOk());
    EXPECT_EQ(Stored(record), R"({"hearts":5})");
    EXPECT_EQ(changes.load(), 2);  // signed out by the expiry, then signed in
}

TEST_P(ServicesTest, DeviceSessionOwnsOnlyTheDeviceRecord) {
    const std::string secret = DeviceSession::LoadOrCreateSecret(folder_.Path() / "device.secret");
    // The first call created the file; the second has to read the same secret back, or the device
    // would lose access to its record.
    EXPECT_EQ(DeviceSession::LoadOrCreateSecret(folder_.Path() / "device.secret"), secret);
    auto device = std::make_shared<DeviceSession>(transport_, "device-0001", secret);
    auto accounts = AccountService::Create(transport_);
    // Two sources of identity. Nobody is signed in to accounts at this point, so the writes below
    // go out under the device session, without an explicit Open beforehand.
    auto database = CloudDatabase::Create(transport_, {accounts, device});
    const DatabaseReference users = database->RootReference().Child("users");

    ASSERT_TRUE(Set(users.Child("device-0001"), Value::MapOf({{"hearts", 5}})).IsOk());
    EXPECT_EQ(Stored(users.Child("device-0001")), R"({"hearts":5})");
    EXPECT_EQ(Set(users.Child("device-0002"), 1).Error(), "Permission denied");

    // Comes after the real device has written, and must: a fresh backend cannot call a secret
    // wrong before it has seen the right one.
    auto impostor =
        std::make_shared<DeviceSession>(transport_, "device-0001", std::string(40, 'x'));
    EXPECT_EQ(impostor->Open().Error(), "Wrong device secret");
    auto impostorDatabase = CloudDatabase::Create(transport_, {impostor});
    const DatabaseReference stolen = impostorDatabase->RootReference().Child("users/device-0001");
    EXPECT_EQ(Set(stolen, 1).Error(), "Wrong device secret");
    EXPECT_EQ(Stored(users.Child("device-0001")), R"({"hearts":5})");

    // An account cannot claim a device's id, nor a device an account's.
    const Result<UserPtr> ann = SignUp(*accounts, "ann@example.com");
    ASSERT_TRUE(ann.status.IsOk());
    // Uses the uid of an existing account as a device id. The secret is a proper one, so it is the
    // id itself that is turned down.
    auto squatter = std::make_shared<DeviceSession>(transport_, ann.value->uid, secret);
    EXPECT_EQ(squatter->Open().Error(), "This device id is taken");
}

TEST_P(ServicesTest, FailedSignInsSlowDownPerAddress) {
    auto [player, record] = SignedUpPlayer("ann@example.com");
    player.accounts->SignOut();
    // One address has an account and the other does not. Both must slow down alike, and the second
    // starts with its full number of free failures although the first has just used up its own.
    for (const char* email : {"ann@example.com", "nobody@example.com"}) {
        for (std::int64_t i = 0; i < server::kFreeFailures; ++i) {
            EXPECT_EQ(SignIn(*player.accounts, email, "wrong password").status.Error(),
                      "Wrong e-mail or password");
        }
        // This attempt carries the default password, which is right for Ann, and is still turned
        // away: during the delay a correct password does not help.
        const Status throttled = SignIn(*player.accounts, email).status;
        EXPECT_EQ(throttled.Error(), "Too many failed sign-in attempts; try again in 1 s") << email;
        EXPECT_FALSE(throttled.IsRefused()) << "a 429 passes after the wait";
    }
    clock_->Advance(1000);
    EXPECT_TRUE(SignIn(*player.accounts, "ann@example.com").status.IsOk());
    // The success cleared the count: one more failure costs no delay.
    player.accounts->SignOut();
    // Had the success not reset the count, this failure would come on top of the earlier ones and
    // the sign-in below would be throttled instead of passing.
    EXPECT_EQ(SignIn(*player.accounts, "ann@example.com", "wrong password").status.Error(),
              "Wrong e-mail or password");
    EXPECT_TRUE(SignIn(*player.accounts, "ann@example.com").status.IsOk());
}

TEST_P(ServicesTest, UnsubscribedHandlersAreNotCalled) {
    Player player = NewPlayer();
    std::atomic<int> kept = 0;
    std::atomic<int> dropped = 0;
    [[maybe_unused]] const auto keep = player.accounts->SubscribeStateChanged([&] { ++kept; });
    const auto drop = player.accounts->SubscribeStateChanged([&] { ++dropped; });
    ASSERT_TRUE(SignUp(*player.accounts, "ann@example.com").status.IsOk());
    player.accounts->Unsubscribe(drop);
    // No sign-out comes in between, and signing in again still counts as a change: kept goes from
    // 1 to 2, while dropped stays at the 1 it got from the sign-up.
    ASSERT_TRUE(SignIn(*player.accounts, "ann@example.com").status.IsOk());
    EXPECT_EQ(kept.load(), 2);
    EXPECT_EQ(dropped.load(), 1);
}

// Runs each TEST_P once per transport. The function supplies the readable suffix, as in
// Transports/ServicesTest.SessionsExpire/Http; suffixes must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Transports, ServicesTest,
                         ::testing::Values(TransportKind::kHttp, TransportKind::kInProcess),
                         [](const ::testing::TestParamInfo<TransportKind>& info) {
                             return info.param == TransportKind::kHttp ? "Http" : "InProcess";
                         });

// The game's view of its runs on a verified board: a run being checked, then refused with the
// server's reason, then a verified one ranked (the test plays the verifier through the store).
TEST(VerifiedBoardClient, ShowsTheRunBeingCheckedTheRefusalWithItsReasonAndTheRank) {
    server::BackendConfig config;
    // Has to equal the version in the records that upload sends.
    config.runs.acceptedVersion = "test build";
    TestServer server(true, config);
    GameServiceIdentity identity;
    identity.playerId = "player-ann";
    identity.secret = "secret-of-ann-0123456789abcdefghijklmnop";
    identity.displayName = "Ann";
    auto game = GameService::Create(std::make_shared<HttpTransport>(server.BaseUrl()), identity);
    Waiter<Status> signedIn;
    game->Authenticate(signedIn.Callback());
    ASSERT_TRUE(signedIn.Get().IsOk());
    const auto upload = [&](const std::string& key, std::int64_t score) {
        const nlohmann::ordered_json record = {{"format", 1},          {"version", "test build"},
                                               {"scene", "TestScene"}, {"frames", 600},
                                               {"score", score},       {"events", ""},
                                               {"frameTimes", ""}};
        Waiter<Result<RunState>> done;
        game->UploadRun(key, record, done.Callback());
        return done.Get();
    };
    const auto board = [&] {
        Waiter<Result<VerifiedBoard>> done;
        game->LoadVerifiedBoard("endless", 10, done.Callback());
        const Result<VerifiedBoard> result = done.Get();
        EXPECT_TRUE(result.status.IsOk()) << result.status.Error();
        return result.value;
    };
    // Claims a run and ends it at the same clock reading, well inside the one-minute lease. The
    // claim names no run, so the test keeps one run waiting at a time. A failing ASSERT in here
    // leaves this lambda only, and the test goes on.
    const auto verify = [&](bool accepted, std::int64_t score, const std::string& reason) {
        const std::int64_t now = server.Clock().AsClock()();
        server::RunClaim claim;
        claim.nowMs = now;
        claim.leaseMs = kMinute;
        const std::optional<server::RunRow> run = server.Store().ClaimRun(claim);
        ASSERT_TRUE(run.has_value());
        server::RunEnding ending;
        ending.accepted = accepted;
        ending.score = score;
        ending.reason = reason;
        ending.cause = accepted ? "" : "replay";
        ASSERT_TRUE(server.Store().FinishRun(run->runId, ending, now));
    };

    const Result<RunState> sent = upload("first", 50);
    ASSERT_TRUE(sent.status.IsOk()) << sent.status.Error();
    EXPECT_EQ(sent.value.status, "pending");
    VerifiedBoard seen = board();
    ASSERT_TRUE(seen.checking.has_value());
    EXPECT_EQ(seen.checking->claimedScore, 50);
    EXPECT_FALSE(seen.refused.has_value());
    // Rank 0 means not ranked: a run that is still being checked does not count on the board.
    EXPECT_EQ(seen.selfRank, 0);

    verify(false, 40, "the replayed game scored 40, not the claimed 50");
    seen = board();
    EXPECT_FALSE(seen.checking.has_value());
    ASSERT_TRUE(seen.refused.has_value());
    EXPECT_EQ(seen.refused->reason, "the replayed game scored 40, not the claimed 50");
    // The refusal keeps showing the 50 the player claimed; the replayed 40 appears only in the
    // reason text.
    EXPECT_EQ(seen.refused->claimedScore, 50);
    EXPECT_TRUE(seen.entries.empty());

    ASSERT_TRUE(upload("second", 60).status.IsOk());
    verify(true, 60, "");
    seen = board();
    EXPECT_FALSE(seen.checking.has_value());
    EXPECT_FALSE(seen.refused.has_value());  // the latest run counts, and it was verified
    EXPECT_EQ(seen.selfRank, 1);
    EXPECT_EQ(seen.selfScore, 60);
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_TRUE(seen.entries[0].isSelf);
}

TEST(HttpTransport, AnUnreachableServerIsANetworkError) {
    int port = 0;
    {
        // A port that was free a moment ago and has nobody listening now.
        TestServer server(true);
        // The server is destroyed at the end of this block, so the port is copied out first.
        port = server.Port();
    }
    auto accounts = AccountService::Create(
        std::make_shared<HttpTransport>("http://127.0.0.1:" + std::to_string(port)));
    Waiter<Result<UserPtr>> done;
    accounts->SignIn("ann@example.com", kPassword, done.Callback());
    const Result<UserPtr> result = done.Get();
    EXPECT_TRUE(result.status.IsFailed());
    // rfind with start position 0 can match at the very beginning only, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(result.status.Error().rfind("Network error: ", 0), 0u) << result.status.Error();
}

// Quitting cuts off a request that a server never answers, long before the transport's own
// timeout, and the caller hears why; requests after that end at once.
TEST(HttpTransport, CutOffEndsARequestTheServerNeverAnswers) {
    SilentServer silent;
    HttpTransportOptions patient;
    // 600000 ms, far beyond the 30 seconds waited below, so a request that ends in time was ended
    // by CutOff and not by its own timeout.
    patient.totalTimeoutMs = 10 * kMinute;
    auto transport = std::make_shared<HttpTransport>(silent.BaseUrl(), patient);
    auto accounts = AccountService::Create(transport);
    // Shared with the handler instead of using a Waiter on the stack: if the bounded wait below
    // fails, the test returns early, and a late completion still has a live promise to write to.
    auto promise = std::make_shared<std::promise<Result<UserPtr>>>();
    accounts->SignIn("ann@example.com", kPassword,
                     [promise](const Result<UserPtr>& r) { promise->set_value(r); });
    // CutOff has to hit a request in flight. Without this wait it could run before the client had
    // connected, and the test would cover the later case instead.
    ASSERT_TRUE(silent.WaitForConnection()) << "the request never reached the server";
    transport->CutOff();
    auto future = promise->get_future();
    // The bound only keeps a broken build from hanging the suite.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const Result<UserPtr> result = future.get();
    EXPECT_TRUE(result.status.IsCancelled());
    EXPECT_EQ(result.status.Error(), Status::kClosing);

    Waiter<Result<UserPtr>> later;
    accounts->SignIn("ann@example.com", kPassword, later.Callback());
    EXPECT_TRUE(later.Get().status.IsCancelled());
    // Still one connection: the second sign-in was cancelled without contacting the server.
    EXPECT_EQ(silent.Connections(), 1);
    accounts->Shutdown();
}

TEST(StatusTest, EveryStatusButOkSaysWhy) {
    EXPECT_EQ(Status::Ok().Error(), "");
    EXPECT_EQ(Status::Cancelled().Error(), Status::kClosing);
    EXPECT_EQ(Status::Cancelled("Shut down").Error(), "Shut down");
    // Refused implies failed, but not the other way round, so code that may retry has to ask
    // IsRefused and not IsFailed.
    EXPECT_TRUE(Status::Refused("Bad").IsFailed());
    EXPECT_FALSE(Status::Failed("Busy").IsRefused());
}

}  // namespace
}  // namespace grubtide::services
