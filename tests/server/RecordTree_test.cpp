/*
 * Checks the operations that edit a JSON-like tree kept as rows in a store, and the two steps that
 * input passes first: strict parsing, then normalizing. The fixture runs its tests against each
 * kind of store, writing through EditRecord and reading back as JSON text, so key order is checked
 * along with the values. The plain tests at the end need no store and cover what the parser and
 * the normalizer refuse.
 */
#include "server/RecordTree.h"

#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/SqliteStore.h"

namespace grubtide::server {
namespace {

using Path = std::vector<std::string>;

// Takes test input through the strict parser and then the normalizer, with a depth limit of 32.
// Normalizing drops null members, so a test that needs a null to reach the tree must parse its
// text another way.
Json Parse(const char* text) {
    Json value;
    EXPECT_EQ(ParseStrictJson(text, value), "") << text;
    EXPECT_EQ(NormalizeValue(value, 32), "") << text;
    return value;
}

// One owner's record in a real store, edited through the record tree's operations.
class RecordTreeTest : public ::testing::TestWithParam<testing::StoreKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(store_->CreateDevice({"owner", "digest"}, 1), CreateOutcome::kCreated);
    }

    // Runs the change inside one EditRecord call and returns true to have it kept. Several
    // operations in one change therefore see each other's rows before anything is read back.
    template <typename Change>
    void Edit(Change&& change) {
        store_->EditRecord(
            "owner",
            [&](RecordRows& rows) {
                change(rows);
                return true;
            },
            1);
    }

    std::string Read(const Path& path = {}) {
        return NodesToJson(store_->ReadRecord("owner", NodePath(path)));
    }

    // The size is only reachable through the rows handed to an edit, so this opens one and returns
    // false, as it has nothing to keep.
    std::int64_t Bytes() {
        std::int64_t bytes = 0;
        store_->EditRecord(
            "owner",
            [&](RecordRows& rows) {
                bytes = rows.Bytes();
                return false;
            },
            1);
        return bytes;
    }

    testing::TempFolder folder_;
    // Declared after folder_ because members are built in order and destroyed in reverse: the
    // store needs the folder when it is made and must be gone before the folder is.
    std::unique_ptr<Store> store_ = testing::MakeStore(GetParam(), folder_);
};

INSTANTIATE_TEST_SUITE_P(, RecordTreeTest, ::testing::ValuesIn(testing::kAllStores),
                         [](const auto& info) { return testing::StoreName(info.param); });

TEST_P(RecordTreeTest, SetKeepsFirstWrittenOrderAndReplacesWholeMaps) {
    Edit([](RecordRows& rows) {
        SetNode(rows, {}, Parse(R"({"username":"Ann","hearts":5,"score":0})"));
        // An existing key keeps its place when its value changes, while a new key such as
        // highscore goes to the end.
        SetNode(rows, Path{"hearts"}, 3);
        SetNode(rows, Path{"highscore"}, 10);
    });
    EXPECT_EQ(Read(), R"({"username":"Ann","hearts":3,"score":0,"highscore":10})");
    // Setting a map at the root replaces everything below it, so username and highscore vanish
    // instead of being merged.
    Edit([](RecordRows& rows) { SetNode(rows, {}, Parse(R"({"hearts":3,"score":40})")); });
    EXPECT_EQ(Read(), R"({"hearts":3,"score":40})");
    EXPECT_EQ(Read(Path{"score"}), "40");
    EXPECT_EQ(Read(Path{"username"}), "null");
}

TEST_P(RecordTreeTest, NestedMapsReadBackInTheirOrderAtEveryLevel) {
    Edit([](RecordRows& rows) {
        SetNode(rows, {}, Parse(R"({"z":{"b":1,"a":{"y":"t","x":2.5}},"m":"q"})"));
        SetNode(rows, Path{"z", "a", "w"}, 7);
        // Here a leaf becomes a map and still stays ahead of its sibling "a".
        SetNode(rows, Path{"z", "b"}, Parse(R"({"k":1})"));
    });
    EXPECT_EQ(Read(), R"({"z":{"b":{"k":1},"a":{"y":"t","x":2.5,"w":7}},"m":"q"})");
    EXPECT_EQ(Read(Path{"z", "a"}), R"({"y":"t","x":2.5,"w":7})");
    // A sibling whose name extends another's is not below it.
    Edit([](RecordRows& rows) { SetNode(rows, Path{"z-"}, 1); });
    EXPECT_EQ(Read(Path{"z"}), R"({"b":{"k":1},"a":{"y":"t","x":2.5,"w":7}})");
    // Keys come back as JSON strings, quotes escaped, other text as it was.
    Edit([](RecordRows& rows) { SetNode(rows, Path{"q\"k \xc3\xa9"}, Parse(R"({"\"":"\"\\"})")); });
    EXPECT_EQ(Read(Path{"q\"k \xc3\xa9"}), R"({"\"":"\"\\"})");
    EXPECT_TRUE(Read().ends_with(std::string(",\"q\\\"k \xc3\xa9\":") + R"({"\"":"\"\\"}})"))
        << Read();
}

TEST_P(RecordTreeTest, RemovingPrunesEmptyMapsAndTheSizeFollows) {
    Edit([](RecordRows& rows) { SetNode(rows, {}, Parse(R"({"a":{"b":{"c":1}},"d":2})")); });
    const std::int64_t full = Bytes();
    EXPECT_GT(full, 0);
    // Removing c leaves b empty, and removing b leaves a empty, so the whole branch goes and only
    // d remains.
    Edit([](RecordRows& rows) { SetNode(rows, Path{"a", "b", "c"}, nullptr); });
    EXPECT_EQ(Read(), R"({"d":2})");
    EXPECT_EQ(Read(Path{"a"}), "null");
    EXPECT_LT(Bytes(), full);
    // Setting an empty map counts as a removal, since a map exists only through the leaves below
    // it. With d gone the record reads as null and its size is back to exactly 0.
    Edit([](RecordRows& rows) { SetNode(rows, Path{"d"}, Json::object()); });
    EXPECT_EQ(Read(), "null");
    EXPECT_EQ(Bytes(), 0);
}

TEST_P(RecordTreeTest, WritingBelowALeafReplacesTheLeafInItsPlace) {
    Edit([](RecordRows& rows) {
        SetNode(rows, {}, Parse(R"({"score":5,"name":"A"})"));
        SetNode(rows, Path{"score", "best"}, 7);
    });
    EXPECT_EQ(Read(), R"({"score":{"best":7},"name":"A"})");
}

TEST_P(RecordTreeTest, UpdateChildrenKeepsUnlistedChildren) {
    Edit([](RecordRows& rows) {
        SetNode(rows, {}, Parse(R"({"username":"Ann","hearts":5,"score":0,"highscore":90})"));
        UpdateChildren(rows, {}, Parse(R"({"hearts":3,"score":40,"name":"A"})"));
        // Uses plain Json::parse because Parse would drop the null member, and the update would
        // then never hear that highscore is to be removed.
        UpdateChildren(rows, {}, Json::parse(R"({"highscore":null})"));
    });
    EXPECT_EQ(Read(), R"({"username":"Ann","hearts":3,"score":40,"name":"A"})");
}

TEST_P(RecordTreeTest, SetMaxNeverLowers) {
    const auto max = [&](const Path& path, std::int64_t value) {
        // Starts as kKept, so a kRaised result can only come from SetMax.
        MaxOutcome outcome = MaxOutcome::kKept;
        std::int64_t stored = 0;
        Edit([&](RecordRows& rows) { outcome = SetMax(rows, path, value, stored); });
        return outcome;
    };
    EXPECT_EQ(max(Path{"highscore"}, 100), MaxOutcome::kRaised);
    EXPECT_EQ(max(Path{"highscore"}, 90), MaxOutcome::kKept);
    // An equal value is not a raise: 100 over a stored 100 reports kKept.
    EXPECT_EQ(max(Path{"highscore"}, 100), MaxOutcome::kKept);
    EXPECT_EQ(max(Path{"highscore"}, 120), MaxOutcome::kRaised);
    EXPECT_EQ(Read(), R"({"highscore":120})");
    Edit([](RecordRows& rows) {
        SetNode(rows, Path{"name"}, "Ann");
        // A whole number stored as floating point is still not an integer: 2.0 is refused by
        // SetMax and reads back as 2.0, not 2.
        SetNode(rows, Path{"ratio"}, 2.0);
        SetNode(rows, Path{"map", "x"}, 1);
    });
    for (const char* key : {"name", "ratio", "map"}) {
        EXPECT_EQ(max(Path{key}, 5), MaxOutcome::kNotInteger) << key;
    }
    EXPECT_EQ(Read(), R"({"highscore":120,"name":"Ann","ratio":2.0,"map":{"x":1}})");
}

TEST_P(RecordTreeTest, CreateIfAbsentKeepsWhatExists) {
    bool created[4] = {};
    Edit([&](RecordRows& rows) {
        created[0] = CreateIfAbsent(rows, {}, Parse(R"({"hearts":5,"score":0})"));
        created[1] = CreateIfAbsent(rows, {}, Parse(R"({"hearts":9})"));
        // The calls share one edit, so this one already finds the hearts written by the first and
        // leaves 5 in place. The next key, "heart", is only a prefix of that name and counts as
        // absent.
        created[2] = CreateIfAbsent(rows, Path{"hearts"}, 1);
        created[3] = CreateIfAbsent(rows, Path{"heart"}, 2);
    });
    EXPECT_TRUE(created[0]);
    EXPECT_FALSE(created[1]);
    EXPECT_FALSE(created[2]);
    EXPECT_TRUE(created[3]);
    EXPECT_EQ(Read(), R"({"hearts":5,"score":0,"heart":2})");
}

TEST(RecordTree, NormalizeRefusesWhatIsNotStored) {
    struct Case {
        const char* json;
        bool accepted;
        const char* stored;
    };
    // In the case with a null, b is dropped, which empties a, so a goes too and only c is stored.
    // Booleans, arrays, empty keys and keys with a dot pass the strict parser and are refused
    // here.
    const Case cases[] = {
        {R"(5)", true, "5"},
        {R"(-5)", true, "-5"},
        {R"(2.5)", true, "2.5"},
        {R"("text")", true, R"("text")"},
        {R"({"a":{"b":null},"c":1})", true, R"({"c":1})"},
        {R"(true)", false, ""},
        {R"([1,2])", false, ""},
        {R"({"a":[1]})", false, ""},
        {R"({"a.b":1})", false, ""},
        {R"({"":1})", false, ""},
    };
    for (const Case& c : cases) {
        Json value;
        ASSERT_EQ(ParseStrictJson(c.json, value), "") << c.json;
        const std::string problem = NormalizeValue(value, 8);
        EXPECT_EQ(problem.empty(), c.accepted) << c.json << ": " << problem;
        if (c.accepted) {
            EXPECT_EQ(value.dump(), c.stored);
        }
    }
    // Three maps lie inside each other, one more than the limit of 2 passed below.
    Json deep = Json::parse(R"({"a":{"b":{"c":1}}})");
    EXPECT_NE(NormalizeValue(deep, 2), "");
}

// What a client may send: the JSON grammar, plus no key twice, no integer past 64 bits and
// bounded nesting. Refused texts name their fault.
TEST(StrictJson, RefusesDuplicateKeysHugeIntegersAndDeepNesting) {
    struct Case {
        std::string json;
        const char* fault;  // nullptr: accepted
        const char* parsed;
    };
    // The integer limits are tested on both sides: 9223372036854775807 is the largest signed
    // 64-bit value and one more is refused. 1e30 is far larger but passes, because the exponent
    // makes it a floating-point number. Nesting is accepted at 40 levels and refused at 41.
    const Case cases[] = {
        {R"({"a":1,"b":{"a":2}})", nullptr, R"({"a":1,"b":{"a":2}})"},
        {R"({"b":1,"a":2})", nullptr, R"({"b":1,"a":2})"},
        {"9223372036854775807", nullptr, "9223372036854775807"},
        {"-9223372036854775808", nullptr, "-9223372036854775808"},
        {"1e30", nullptr, "1e+30"},
        {"2.5", nullptr, "2.5"},
        {R"({"a":1,"a":2})", "appears twice", nullptr},
        {R"({"x":{"a":1,"b":2,"a":3}})", "appears twice", nullptr},
        {"9223372036854775808", "64 signed bits", nullptr},
        {"-9223372036854775809", "64 signed bits", nullptr},
        {"1000000000000000000000000000000", "64 signed bits", nullptr},
        {R"({"v":18446744073709551615})", "64 signed bits", nullptr},
        {std::string(41, '[') + std::string(41, ']'), "nested deeper", nullptr},
        {std::string(40, '[') + std::string(40, ']'), nullptr, nullptr},
        {[] {
             std::string deep;
             // These 20000 objects are never closed, yet the expected fault is the depth and not
             // the missing end, so the parser has to stop at its limit before it reaches the end
             // of the text.
             for (int i = 0; i < 20000; ++i) {
                 deep += R"({"a":)";
             }
             return deep;
         }(),
         "nested deeper", nullptr},
        {R"({"a":1)", "unexpected end", nullptr},
    };
    for (const Case& c : cases) {
        Json value;
        const std::string problem = ParseStrictJson(c.json, value);
        if (c.fault == nullptr) {
            // Only the start of the text goes into a failure message, since the deep case is
            // 100,000 characters long.
            EXPECT_EQ(problem, "") << c.json.substr(0, 60);
            if (c.parsed != nullptr) {
                EXPECT_EQ(value.dump(), c.parsed);
            }
        } else {
            EXPECT_NE(problem.find(c.fault), std::string::npos)
                << c.json.substr(0, 60) << ": " << problem;
        }
    }
}

}  // namespace
}  // namespace grubtide::server
