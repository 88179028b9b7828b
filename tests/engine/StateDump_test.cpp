// The headless dump: fixed number formatting, a fixed key order, and equal bytes for equal runs.
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>

#include "EngineFixture.h"
#include "engine/core/Random.h"
#include "engine/runner/StateDump.h"

using engine::Vec3;
using enginetest::EngineTest;

namespace {

// Three digits follow the point at any magnitude. A value that rounds to zero loses its minus
// sign, and NaN and both infinities become "null" because JSON has no number token for them.
TEST(StateDumpFormatTest, DecimalsAreFixedAndSigned) {
    struct Case {
        double value;
        std::string text;
    };
    // Some rows pass a float through a double parameter: 0.1f widens to about 0.10000000149, and
    // the extra digits must vanish in the rounding to "0.100".
    const std::vector<Case> cases = {
        {0.0, "0.000"},
        {-0.0, "0.000"},
        {-0.0004, "0.000"},   // rounds to zero: no "-0.000"
        {-0.0005, "-0.001"},  // the double just above -0.0005 in magnitude rounds away
        {2.5, "2.500"},
        {-1.25, "-1.250"},
        {1.0 / 3.0, "0.333"},
        {540.0f, "540.000"},
        {static_cast<double>(0.1f), "0.100"},
        {123456789.125, "123456789.125"},
        {std::ldexp(1.0, 250),  // longer than a small buffer; exact in binary
         "1809251394333065553493296640760748560207343510400633813116524750123642650624.000"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(engine::FormatDecimal(c.value), c.text);
    }
}

TEST(StateDumpFormatTest, ValuesKeepTheirKindAndStringsAreEscaped) {
    // Nlohmann's default object sorts its keys, so the expected text is alphabetical although this
    // list is not. Kind decides the format: the float 2.0 prints as 2.000, the integer 3 stays
    // bare. The unsigned value is 2^64 - 1, which would be corrupted by a detour through a signed
    // 64-bit integer or a double.
    const nlohmann::json v = {
        {"int", 3},
        {"negative", -7},
        {"unsigned", 18446744073709551615ull},
        {"float", 2.0},
        {"tiny", -1e-9},
        {"list", {true, false, nullptr}},
        {"empty list", nlohmann::json::array()},
        {"empty", nlohmann::json::object()},
        {"nested", {{"b", 1.5}, {"a", "x"}}},
    };
    std::string out;
    engine::AppendJson(out, v);
    EXPECT_EQ(out,
              "{\n"
              "  \"empty\": {},\n"
              "  \"empty list\": [],\n"
              "  \"float\": 2.000,\n"
              "  \"int\": 3,\n"
              "  \"list\": [\n"
              "    true,\n"
              "    false,\n"
              "    null\n"
              "  ],\n"
              "  \"negative\": -7,\n"
              "  \"nested\": {\n"
              "    \"a\": \"x\",\n"
              "    \"b\": 1.500\n"
              "  },\n"
              "  \"tiny\": 0.000,\n"
              "  \"unsigned\": 18446744073709551615\n"
              "}");

    struct Case {
        std::string in;
        const char* out;
    };
    const std::vector<Case> strings = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\n\r\t\x01\x7f", "\"\\n\\r\\t\\u0001\\u007f\""},
        {"Grüße 食", "\"Grüße 食\""},
        {"\xff"
         "a\xc3",
         "\"\\ufffda\\ufffd\""},                        // stray and cut-off bytes
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong '/'
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"\xf0\x9f\x8d\x95", "\"\xf0\x9f\x8d\x95\""},   // a pizza, 4 bytes
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(engine::QuoteJson(c.in), c.out);
        // The parser also rejects malformed UTF-8, so this confirms that no stray input byte
        // reaches the output.
        EXPECT_TRUE(nlohmann::json::accept(engine::QuoteJson(c.in)));
    }
}

// Exposes fixed values, as game components expose score, hearts or a queue.
class Exposer : public engine::Component {
public:
    // The values must form a JSON object, since update() below throws for other kinds. The member
    // is initialized with parentheses because braces can make nlohmann wrap the value in a
    // one-element array.
    explicit Exposer(nlohmann::json values) : values_(std::move(values)) {}
    // update() overwrites keys that are already present, so when two components expose the same
    // key the one called later decides its value.
    void WriteState(nlohmann::json& state) const override { state.update(values_); }

private:
    nlohmann::json values_;
};

class StateDumpTest : public EngineTest {};

TEST_F(StateDumpTest, ObjectsInIdOrderThenMergedState) {
    engine::GameObject& camera = eng->CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.GetTransform().SetPosition({540, 960, -10});
    engine::GameObject& food = eng->CreateObject("Food3(Clone)");
    food.tag = "Food3";
    food.SetLayer(8);
    food.GetTransform().SetPosition({100.25f, -3.5f, 0});
    food.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    food.AddComponent<Exposer>(nlohmann::json{{"score", 120}, {"queue", {"Food1", "Food2"}}});
    engine::GameObject& eye = eng->CreateObject("Eye \"left\"");
    eye.GetTransform().SetParent(&food, false);
    // The dump shows world values: the parent at (100.25, -3.5) with scale 0.5 puts this object at
    // 100.25 + 10 * 0.5 = 105.25 and -3.5 + 20 * 0.5 = 6.5. Its own local scale is left alone, yet
    // 0.500 is printed.
    eye.GetTransform().SetLocalPosition({10, 20, 0});
    engine::GameObject& panel = eng->CreateObject("End Panel");
    panel.SetActive(false);
    // A later writer of the same key wins; hidden objects still expose their state.
    panel.AddComponent<Exposer>(nlohmann::json{{"score", 130}, {"hearts", 3}, {"ratio", 0.1}});
    Frames(2);
    eng->GetTime().SetTimeScale(0.25);

    // Each object takes a single line with its keys in a set order, not sorted, while the state
    // block is indented with sorted keys. The score is 130 because the panel, id 4, writes after
    // the food, id 2.
    EXPECT_EQ(
        engine::StateDumpText(*eng),
        "{\n"
        "  \"frame\": 2,\n"
        "  \"scene\": \"\",\n"
        "  \"timeScale\": 0.250,\n"
        "  \"objects\": [\n"
        "    {\"id\": 1, \"name\": \"Main Camera\", \"tag\": \"MainCamera\", \"layer\": 0, "
        "\"active\": true, \"x\": 540.000, \"y\": 960.000, \"scale\": 1.000},\n"
        "    {\"id\": 2, \"name\": \"Food3(Clone)\", \"tag\": \"Food3\", \"layer\": 8, "
        "\"active\": true, \"x\": 100.250, \"y\": -3.500, \"scale\": 0.500},\n"
        "    {\"id\": 3, \"name\": \"Eye \\\"left\\\"\", \"tag\": \"Untagged\", \"layer\": 0, "
        "\"active\": true, \"x\": 105.250, \"y\": 6.500, \"scale\": 0.500},\n"
        "    {\"id\": 4, \"name\": \"End Panel\", \"tag\": \"Untagged\", \"layer\": 0, "
        "\"active\": false, \"x\": 0.000, \"y\": 0.000, \"scale\": 1.000}\n"
        "  ],\n"
        "  \"state\": {\n"
        "    \"hearts\": 3,\n"
        "    \"queue\": [\n"
        "      \"Food1\",\n"
        "      \"Food2\"\n"
        "    ],\n"
        "    \"ratio\": 0.100,\n"
        "    \"score\": 130\n"
        "  }\n"
        "}\n");
}

// With no objects, the list and the state collapse to [] and {} on their own key's line, and the
// text still ends in a newline.
TEST_F(StateDumpTest, AnEmptyWorldIsStillValidJson) {
    const std::string text = engine::StateDumpText(*eng);
    EXPECT_EQ(text,
              "{\n  \"frame\": 0,\n  \"scene\": \"\",\n  \"timeScale\": 1.000,\n"
              "  \"objects\": [],\n  \"state\": {}\n}\n");
    EXPECT_TRUE(nlohmann::json::accept(text));
}

// Moves its object by seeded random steps every frame and spawns a sibling now and then.
class Wanderer : public engine::Component {
public:
    // All walkers draw from their engine's one generator, so the order of updates and the number
    // of draws per frame both shape every later position. A change in either shows up in the dump.
    // The y step is scaled by the frame time, which brings that into the result as well.
    void OnFrame() override {
        auto& random = GetEngine().GetRandom();
        Vec3 p = GetTransform().Position();
        p.x += random.Range(-3.0f, 3.0f);
        p.y += random.Range(-3.0f, 3.0f) * static_cast<float>(GetEngine().GetTime().DeltaTime());
        GetTransform().SetPosition(p);
        // The spark is created in the middle of the update and gets no Wanderer, so it stays where
        // it appeared and adds nothing to the step count.
        if (random.Range(0, 10) == 0) {
            GetEngine().CreateObject("Spark").GetTransform().SetPosition(p);
        }
        steps_ += 1;
    }
    void WriteState(nlohmann::json& state) const override {
        // Adds to what earlier walkers wrote instead of replacing it, so the dump holds the total.
        // The state must already be an object, as value() throws on any other kind.
        state["steps"] = state.value("steps", 0) + steps_;
        // Overwritten by each walker in turn, so the result also depends on the order in which
        // components are visited.
        state["lastX"] = GetTransform().Position().x;
    }

private:
    int steps_ = 0;
};

// Builds an engine of its own for each call, apart from the fixture's, so that a run starts from
// nothing but the seed and the folder.
std::string RunWorld(std::uint64_t seed, const std::string& prefDir) {
    engine::EngineConfig config;
    config.seed = seed;
    config.prefDir = prefDir;
    engine::Engine e(config);
    for (int i = 0; i < 5; ++i) {
        auto& o = e.CreateObject("Walker " + std::to_string(i));
        o.GetTransform().SetPosition({100.0f * static_cast<float>(i), 960, 0});
        o.AddComponent<Wanderer>();
    }
    for (int f = 0; f < 120; ++f) {
        // The step is passed in as a constant, which keeps real elapsed time out of the positions.
        e.Frame(1.0 / 60.0);
    }
    return engine::StateDumpText(e);
}

TEST_F(StateDumpTest, EqualRunsGiveEqualBytes) {
    const std::string a = RunWorld(7, prefDir);
    const std::string b = RunWorld(7, prefDir);
    EXPECT_EQ(a, b);
    // Without this check, a dump that ignored the random movement would pass the comparison above.
    EXPECT_NE(a, RunWorld(8, prefDir));  // the seed reaches the dump
    const auto parsed = nlohmann::json::parse(a);
    // Five walkers times 120 frames makes 600, so no walker missed a frame or was counted twice.
    EXPECT_EQ(parsed["state"]["steps"], 5 * 120);
    // More than the five walkers means at least one spark was spawned, so creation during a frame
    // is covered by the byte comparison too.
    EXPECT_GT(parsed["objects"].size(), 5u);
}

TEST_F(StateDumpTest, WriteStateDumpReportsAnUnwritablePath) {
    std::string error;
    // The parent folders do not exist, so the file cannot be opened; the call returns false and
    // names the full path in the error.
    EXPECT_FALSE(engine::WriteStateDump(*eng, prefDir + "/no/such/dir/dump.json", &error));
    EXPECT_EQ(error, "cannot write the dump file \"" + prefDir + "/no/such/dir/dump.json\"");
    ASSERT_TRUE(engine::WriteStateDump(*eng, prefDir + "/dump.json", &error));
    std::ifstream in(prefDir + "/dump.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // No frame runs between the two dumps, so a fresh text must equal the file byte for byte.
    EXPECT_EQ(text, engine::StateDumpText(*eng));
}

}  // namespace
