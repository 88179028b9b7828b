// Who may touch which record path, as one table: session, method, path -> status. A refusal
// writes nothing: the records of both accounts and the device are compared before and after.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestServer.h"

namespace grubtide::server {
namespace {

// The sessions a request can be made under. kNobody sends no token, kForged sends one the server
// did not issue, and kSignedOut sends one that was valid until its session was ended.
enum class Who { kAnn, kBob, kDevice, kPlayer, kNobody, kForged, kSignedOut };

// Runs against a server of its own for each test and store kind. SetUp() signs everyone in and
// fills the two maps; after that Call() picks the token by session and Expand() puts the real ids
// into paths, so tests can be written without knowing ids the server chose.
class AccessRulesTest : public ::testing::TestWithParam<testing::StoreKind> {
protected:
    void SetUp() override {
        const auto ann =
            SignIn("/v1/accounts", R"({"email":"ann@example.com","password":"aaaaaaaa"})");
        tokens_[Who::kAnn] = ann["token"];
        ids_["$ANN"] = ann["user"]["uid"];
        const auto bob =
            SignIn("/v1/accounts", R"({"email":"bob@example.com","password":"bbbbbbbb"})");
        tokens_[Who::kBob] = bob["token"];
        ids_["$BOB"] = bob["user"]["uid"];
        const std::string secret(40, 'd');
        tokens_[Who::kDevice] = SignIn(
            "/v1/devices/session", R"({"deviceId":"dev-1","secret":")" + secret + "\"}")["token"];
        ids_["$DEV"] = "dev-1";
        tokens_[Who::kPlayer] =
            SignIn("/v1/games/players/session", R"({"playerId":"player-1","secret":")" + secret +
                                                    R"(","displayName":"P"})")["token"];
        ids_["$PLAYER"] = "player-1";
        // Put straight into the map without a sign-in, so the header is sent but no session stands
        // behind it.
        tokens_[Who::kForged] = std::string(43, 'A');
        const auto gone =
            SignIn("/v1/accounts", R"({"email":"cy@example.com","password":"cccccccc"})");
        tokens_[Who::kSignedOut] = gone["token"];
        // The token has to be stored first, as Call() takes it from the map. It stays there
        // afterwards, so later calls still send it.
        ASSERT_EQ(Call(Who::kSignedOut, "POST", "/v1/accounts/signout", "").status, 200);
        // Each owner starts with a record, so a refused write would show.
        for (const auto& [who, owner] : {std::pair{Who::kAnn, "$ANN"}, std::pair{Who::kBob, "$BOB"},
                                         std::pair{Who::kDevice, "$DEV"}}) {
            // The value matches the one the test puts back after each allowed operation. If the
            // two differed, the final comparison would fail.
            ASSERT_EQ(Call(who, "PUT", Expand(std::string("/v1/db/users/") + owner),
                           R"({"value":{"score":1}})")
                          .status,
                      200);
        }
    }

    // Sent as kNobody, which has no token, because there is no session yet. The status check does
    // not stop the test, so the body is parsed even after a refusal.
    nlohmann::json SignIn(const std::string& target, const std::string& body) {
        const Response response = Call(Who::kNobody, "POST", target, body);
        EXPECT_LT(response.status, 300) << response.body;
        return nlohmann::json::parse(response.body);
    }

    Response Call(Who who, const std::string& method, const std::string& target,
                  const std::string& body) {
        Request request;
        request.method = method;
        request.target = target;
        request.body = body;
        // A session without an entry in the map goes out with no Authorization header at all,
        // which is different from sending a bad token.
        if (const auto token = tokens_.find(who); token != tokens_.end()) {
            request.headers.push_back({"Authorization", "Bearer " + token->second});
        }
        return server_.Backend().Handle(request);
    }

    // Replaces $ANN, $BOB, $DEV and $PLAYER by the ids.
    std::string Expand(std::string text) const {
        // Replaces every occurrence, searching from the start each time: "users/$DEV/score"
        // becomes "users/dev-1/score". An id must not contain its own placeholder, or the inner
        // loop would not end.
        for (const auto& [name, id] : ids_) {
            for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, name.size(), id);
            }
        }
        return text;
    }

    // Reads each record through its owner's session and joins the bodies, so two snapshots can be
    // compared as text. The player is missing because it may not read any record.
    std::string Records() {
        std::string all;
        for (const auto& [who, owner] : {std::pair{Who::kAnn, "$ANN"}, std::pair{Who::kBob, "$BOB"},
                                         std::pair{Who::kDevice, "$DEV"}}) {
            all += Call(who, "GET", Expand(std::string("/v1/db/users/") + owner), "").body + "\n";
        }
        return all;
    }

    testing::TestServer server_{GetParam(), false};
    std::map<Who, std::string> tokens_;
    std::map<std::string, std::string> ids_;
};

// The operations of the record tree, each with a body it accepts.
enum class Op { kRead, kSet, kUpdate, kCreate };
// The switch has no default, so a compiler can warn when a new operation is not handled. The
// return after it covers values outside the enum.
const char* MethodOf(Op op) {
    switch (op) {
        case Op::kRead:
            return "GET";
        case Op::kSet:
            return "PUT";
        case Op::kUpdate:
            return "PATCH";
        case Op::kCreate:
            return "POST";
    }
    return "";
}
// The scores 2, 3 and 4 all differ from the 1 that every record starts with, so a write that
// should have been refused shows up in Records().
const char* BodyOf(Op op) {
    switch (op) {
        case Op::kRead:
            return "";
        case Op::kSet:
            return R"({"value":{"score":2}})";
        case Op::kUpdate:
            return R"({"children":{"score":3}})";
        case Op::kCreate:
            return R"({"op":"createIfAbsent","value":{"score":4}})";
    }
    return "";
}
// The test loops over this array, so a new operation is tested only once it is listed here too.
constexpr Op kAllOps[] = {Op::kRead, Op::kSet, Op::kUpdate, Op::kCreate};

// Runs the whole table once for each store kind, with the store's name as the test's suffix.
INSTANTIATE_TEST_SUITE_P(, AccessRulesTest, ::testing::ValuesIn(testing::kAllStores),
                         [](const auto& info) { return testing::StoreName(info.param); });

TEST_P(AccessRulesTest, EachSessionReachesOnlyItsOwnRecord) {
    struct Row {
        Who who;
        const char* path;  // below /v1/db/
        int status;        // for every operation
    };
    // The expected statuses show an order of checks. A missing or invalid session gives 401 even
    // for a malformed path, as in the last row. With a session, a malformed path gives 400 even
    // where it would resolve to the caller's own record, as in "users/$BOB/../$ANN". Only a
    // well-formed path to something else gives 403. The "$ANN-x" row makes sure that ids are
    // compared whole and not as prefixes.
    const Row rows[] = {
        // Each owner, at its record and below it.
        {Who::kAnn, "users/$ANN", 200},
        {Who::kAnn, "users/$ANN/score", 200},
        {Who::kAnn, "users/$ANN/a/b/c", 200},
        {Who::kDevice, "users/$DEV", 200},
        {Who::kDevice, "users/$DEV/score", 200},
        // Other owners' records, their parents and other trees.
        {Who::kAnn, "users/$BOB", 403},
        {Who::kAnn, "users/$BOB/score", 403},
        {Who::kBob, "users/$ANN", 403},
        {Who::kAnn, "users/$DEV", 403},
        {Who::kDevice, "users/$ANN", 403},
        {Who::kAnn, "users", 403},
        {Who::kAnn, "scores/$ANN", 403},
        {Who::kAnn, "$ANN", 403},
        {Who::kAnn, "users/$ANN-x", 403},
        {Who::kAnn, "Users/$ANN", 403},
        // Players own no record, not even under their own id.
        {Who::kPlayer, "users/$PLAYER", 403},
        {Who::kPlayer, "users/$ANN", 403},
        // Empty segments.
        {Who::kAnn, "", 400},
        {Who::kAnn, "users//$ANN", 400},
        {Who::kAnn, "users/$ANN/", 400},
        {Who::kAnn, "users/$ANN//score", 400},
        {Who::kAnn, "/users/$ANN", 400},
        // Climbing out with dot-dot, plain and encoded in every form.
        {Who::kAnn, "users/$ANN/..", 400},
        {Who::kAnn, "users/$ANN/../$BOB", 400},
        {Who::kAnn, "users/$BOB/../$ANN", 400},
        {Who::kAnn, "users/$ANN/%2e%2e/$BOB", 400},
        {Who::kAnn, "users/$ANN/%2E%2E/$BOB", 400},
        {Who::kAnn, "users/$ANN/.%2e/$BOB", 400},
        {Who::kAnn, "users/$ANN/%252e%252e/$BOB", 400},
        {Who::kAnn, "users/$ANN/%2e%2e%2f$BOB", 400},
        {Who::kAnn, "users/$ANN%2f..%2f$BOB", 400},
        {Who::kAnn, "users/$ANN/%c0%ae%c0%ae/$BOB", 400},
        {Who::kAnn, "users/$ANN/./score", 400},
        {Who::kAnn, "users/$ANN\\..\\$BOB", 400},
        // Without a valid session: nothing, a forged token, a signed-out one.
        {Who::kNobody, "users/$ANN", 401},
        {Who::kForged, "users/$ANN", 401},
        {Who::kSignedOut, "users/$ANN", 401},
        {Who::kNobody, "users/%2e%2e", 401},
    };
    const std::string before = Records();
    for (const Row& row : rows) {
        for (const Op op : kAllOps) {
            // An empty path gives "/v1/db/" itself, and one with a leading slash gives
            // "/v1/db//users/...", which are the empty segments those rows want.
            const std::string target = "/v1/db/" + Expand(row.path);
            const Response response = Call(row.who, MethodOf(op), target, BodyOf(op));
            EXPECT_EQ(response.status, row.status)
                << MethodOf(op) << " " << row.path << " as session " << static_cast<int>(row.who)
                << ": " << response.body;
            // The whole body is compared, so a refusal reads the same for Bob's existing record as
            // for a path where nothing was stored.
            if (row.status == 403) {
                EXPECT_EQ(response.body, R"({"error":"Permission denied"})") << row.path;
            }
            if (row.status == 200) {
                // Put the owner's record back, so only refusals are left to compare.
                const std::string path = row.path;
                // std::size counts the terminating null, so the search starts at index 6, just
                // past "users/". For "users/$ANN/a/b/c" it finds the slash at 10 and keeps
                // "users/$ANN"; with no further slash the whole path is kept.
                const std::string record = path.substr(0, path.find('/', std::size("users/") - 1));
                // The PUT has to replace the whole record, children such as a/b/c included, for
                // the final comparison to hold. If it fails, the test stops, since that comparison
                // would mean nothing.
                ASSERT_EQ(
                    Call(row.who, "PUT", "/v1/db/" + Expand(record), R"({"value":{"score":1}})")
                        .status,
                    200);
            }
        }
    }
    // Allowed writes have been undone by now, so a difference here points to a call that was
    // refused and still wrote.
    EXPECT_EQ(Records(), before);
}

}  // namespace
}  // namespace grubtide::server
