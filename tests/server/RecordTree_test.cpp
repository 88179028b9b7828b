#include "server/RecordTree.h"

#include <gtest/gtest.h>

namespace grubtide::server {
namespace {

using Path = std::vector<std::string>;

Json Parse(const char* text) {
    return Json::parse(text);
}

TEST(RecordTree, SetKeepsFirstWrittenOrderAndReplacesWholeMaps) {
    Json record;
    SetNode(record, {}, Parse(R"({"username":"Ann","hearts":5,"score":0})"));
    SetNode(record, Path{"hearts"}, 3);
    SetNode(record, Path{"highscore"}, 10);
    EXPECT_EQ(record.dump(), R"({"username":"Ann","hearts":3,"score":0,"highscore":10})");

    SetNode(record, {}, Parse(R"({"hearts":3,"score":40})"));
    EXPECT_EQ(record.dump(), R"({"hearts":3,"score":40})");
}

TEST(RecordTree, RemovingPrunesEmptyMaps) {
    Json record = Parse(R"({"a":{"b":{"c":1}},"d":2})");
    SetNode(record, Path{"a", "b", "c"}, nullptr);
    EXPECT_EQ(record.dump(), R"({"d":2})");
    EXPECT_EQ(FindNode(record, Path{"a"}), nullptr);
    SetNode(record, Path{"d"}, Json::object());
    EXPECT_TRUE(record.is_null());
}

TEST(RecordTree, WritingBelowALeafReplacesTheLeaf) {
    Json record = Parse(R"({"score":5})");
    SetNode(record, Path{"score", "best"}, 7);
    EXPECT_EQ(record.dump(), R"({"score":{"best":7}})");
}

TEST(RecordTree, UpdateChildrenKeepsUnlistedChildren) {
    Json record = Parse(R"({"username":"Ann","hearts":5,"score":0,"highscore":90})");
    UpdateChildren(record, {}, Parse(R"({"hearts":3,"score":40,"highscore":null,"name":"A"})"));
    EXPECT_EQ(record.dump(), R"({"username":"Ann","hearts":3,"score":40,"name":"A"})");
}

TEST(RecordTree, SetMaxNeverLowers) {
    Json record;
    EXPECT_EQ(SetMax(record, Path{"highscore"}, 100), MaxOutcome::kRaised);
    EXPECT_EQ(SetMax(record, Path{"highscore"}, 90), MaxOutcome::kKept);
    EXPECT_EQ(SetMax(record, Path{"highscore"}, 100), MaxOutcome::kKept);
    EXPECT_EQ(SetMax(record, Path{"highscore"}, 120), MaxOutcome::kRaised);
    EXPECT_EQ(record.dump(), R"({"highscore":120})");
    SetNode(record, Path{"name"}, "Ann");
    EXPECT_EQ(SetMax(record, Path{"name"}, 5), MaxOutcome::kNotInteger);
    EXPECT_EQ(record["name"], "Ann");
}

TEST(RecordTree, CreateIfAbsentKeepsWhatExists) {
    Json record;
    EXPECT_TRUE(CreateIfAbsent(record, {}, Parse(R"({"hearts":5,"score":0})")));
    EXPECT_FALSE(CreateIfAbsent(record, {}, Parse(R"({"hearts":9})")));
    EXPECT_FALSE(CreateIfAbsent(record, Path{"hearts"}, 1));
    EXPECT_TRUE(CreateIfAbsent(record, Path{"heart"}, 2));
    EXPECT_EQ(record.dump(), R"({"hearts":5,"score":0,"heart":2})");
}

TEST(RecordTree, NormalizeRefusesWhatIsNotStored) {
    struct Case {
        const char* json;
        bool accepted;
        const char* stored;
    };
    const Case cases[] = {
        {R"(5)", true, "5"},
        {R"(-5)", true, "-5"},
        {R"(2.5)", true, "2.5"},
        {R"("text")", true, R"("text")"},
        {R"({"a":{"b":null},"c":1})", true, R"({"c":1})"},
        {R"(true)", false, ""},
        {R"([1,2])", false, ""},
        {R"({"a":[1]})", false, ""},
        {R"(18446744073709551615)", false, ""},
        {R"({"a.b":1})", false, ""},
        {R"({"":1})", false, ""},
    };
    for (const Case& c : cases) {
        Json value = Parse(c.json);
        const std::string problem = NormalizeValue(value, 8);
        EXPECT_EQ(problem.empty(), c.accepted) << c.json << ": " << problem;
        if (c.accepted) {
            EXPECT_EQ(value.dump(), c.stored);
        }
    }
    Json deep = Parse(R"({"a":{"b":{"c":1}}})");
    EXPECT_NE(NormalizeValue(deep, 2), "");
}

}  // namespace
}  // namespace grubtide::server
