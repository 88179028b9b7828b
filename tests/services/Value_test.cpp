/*
 * Checks that Value keeps map entries in order, turns into text and JSON and back, and stops the
 * program when read as the wrong kind, and that DataSnapshot finds children by path. Data is built
 * with MapOf or FromJson, then read through Find, the As methods or Child. A path that leads
 * nowhere gives a missing snapshot, while reading the wrong kind aborts, so the kind has to be
 * known before reading.
 */
#include "services/Value.h"

#include <gtest/gtest.h>

#include "services/DataSnapshot.h"

namespace grubtide::services {
namespace {

TEST(Value, MapsKeepTheOrderEntriesWereFirstSet) {
    Value record = Value::MapOf({{"username", "Ann"}, {"hearts", 5}, {"score", 0}});
    // hearts exists, so it changes in place; highscore is new and goes last.
    record.Set("hearts", 3);
    record.Set("highscore", 10);
    ASSERT_TRUE(record.IsMap());
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.AsMap()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"username", "hearts", "score", "highscore"}));
    EXPECT_EQ(record.Find("hearts")->AsInteger(), 3);
    EXPECT_EQ(record.ToJson().dump(), R"({"username":"Ann","hearts":3,"score":0,"highscore":10})");
    EXPECT_EQ(Value::FromJson(record.ToJson()), record);
}

TEST(Value, TextForms) {
    EXPECT_EQ(Value(5).ToText(), "5");
    EXPECT_EQ(Value(std::int64_t{-2147483648LL}).ToText(), "-2147483648");
    EXPECT_EQ(Value(2.5).ToText(), "2.5");
    // The short form that reads back the same, not the full binary expansion of 0.1.
    EXPECT_EQ(Value(0.1).ToText(), "0.1");
    EXPECT_EQ(Value("Ann").ToText(), "Ann");
    EXPECT_EQ(Value().ToText(), "");
    EXPECT_EQ(Value::MapOf({{"a", 1}}).ToText(), R"({"a":1})");
}

TEST(Value, FromJsonCoversWhatTheServerSends) {
    const auto json = nlohmann::ordered_json::parse(
        R"({"i":5,"big":18446744073709551615,"d":1.5,"t":"x","m":{"k":1},"n":null})");
    const Value value = Value::FromJson(json);
    EXPECT_TRUE(value.Find("i")->IsInteger());
    // 18446744073709551615 is 2^64 - 1, past the signed 64-bit limit, so it is kept as a double.
    EXPECT_TRUE(value.Find("big")->IsDouble());
    EXPECT_EQ(value.Find("d")->AsDouble(), 1.5);
    EXPECT_EQ(value.Find("t")->AsText(), "x");
    EXPECT_EQ(value.Find("m")->Find("k")->AsInteger(), 1);
    EXPECT_TRUE(value.Find("n")->IsNull());
}

TEST(DataSnapshot, ChildrenAndPaths) {
    const DataSnapshot snapshot(
        "uid", Value::MapOf({{"hearts", 5}, {"stats", Value::MapOf({{"best", 9}})}}));
    EXPECT_TRUE(snapshot.Exists());
    EXPECT_EQ(snapshot.Child("stats/best").GetValue().AsInteger(), 9);
    EXPECT_EQ(snapshot.Child("stats/best").Key(), "best");
    EXPECT_FALSE(snapshot.Child("stats/worst").Exists());
    // hearts holds a number, so a path through it gives a missing snapshot instead of the abort
    // that AsMap would cause.
    EXPECT_FALSE(snapshot.Child("hearts/x").Exists());
    const std::vector<DataSnapshot> children = snapshot.Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].Key(), "hearts");
    EXPECT_EQ(children[1].Key(), "stats");
    EXPECT_TRUE(DataSnapshot("x", Value()).Children().empty());
    EXPECT_FALSE(DataSnapshot("x", Value()).Exists());
}

}  // namespace
}  // namespace grubtide::services

namespace {

// Reading a value as a kind it is not is a caller's mistake: it stops in every build.
TEST(ValueDeathTest, ReadingTheWrongKindAborts) {
    // The threadsafe style runs the test program afresh for the dying statement instead of
    // carrying on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using grubtide::services::Value;
    const Value text = Value::FromJson(nlohmann::ordered_json("seven"));
    const Value number = Value::FromJson(nlohmann::ordered_json(7));
    EXPECT_DEATH((void)text.AsInteger(), "Value::AsInteger on a value that is not an integer");
    EXPECT_DEATH((void)number.AsText(), "Value::AsText on a value that is not a text");
    EXPECT_DEATH((void)number.AsMap(), "Value::AsMap on a value that is not a map");
    EXPECT_DEATH((void)text.AsDouble(), "Value::AsDouble on a value that is not a double");
    EXPECT_EQ(number.AsInteger(), 7);
}

}  // namespace
