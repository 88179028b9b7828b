// The engine's samples (samples/) as fixtures: each scene played headless with a script through
// the runner, as its program plays it, and its state read back from the dump.
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "EngineFixture.h"
#include "Samples.h"
#include "engine/runner/Runner.h"

namespace {

class SamplesTest : public ::testing::Test {
protected:
    SamplesTest() : dir(enginetest::TempDir("samples")) { engine::Log::SetStderr(false); }
    ~SamplesTest() override { std::filesystem::remove_all(dir); }

    // Plays `frames` frames of the sample with `script`; the dump as JSON.
    nlohmann::json Play(const samples::Sample& sample, const std::string& script, int frames) {
        const std::string tag = dir + "/" + std::to_string(++runs);
        std::ofstream(tag + ".txt") << script;
        engine::RunnerOptions options;
        options.headless = true;
        options.frames = frames;
        options.scene = sample.scene;
        options.contentDir = sample.contentDir;
        options.scriptPath = tag + ".txt";
        options.dumpPath = tag + ".json";
        options.prefDir = tag + "-prefs";
        engine::RunnerSetup setup;
        setup.app.name = sample.program;
        setup.registerComponents = sample.registerComponents;
        const engine::RunResult result = engine::Run(options, setup);
        EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
        std::ifstream in(tag + ".json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }

    static const nlohmann::json& Object(const nlohmann::json& dump, const std::string& name) {
        for (const auto& o : dump["objects"]) {
            if (o["name"] == name) {
                return o;
            }
        }
        static const nlohmann::json none;
        ADD_FAILURE() << "no object " << name;
        return none;
    }

    std::string dir;
    int runs = 0;
};

TEST_F(SamplesTest, UiControlsCountGreetAndReset) {
    const std::string clicks = "5 click Count Button\n6 click Count Button\n7 click Count Button\n";
    auto state = Play(samples::UiSample(), clicks, 10)["state"];
    EXPECT_EQ(state["clicks"], 3);
    EXPECT_EQ(state["label"], "Clicks: 3");
    EXPECT_FLOAT_EQ(state["fill"].get<float>(), 0.6f);

    state = Play(samples::UiSample(), clicks + "8 text Name Field = Ada\n9 click Greet Button\n",
                 10)["state"];
    EXPECT_EQ(state["label"], "Hello, Ada!");
    state = Play(samples::UiSample(), "4 click Greet Button\n", 10)["state"];
    EXPECT_EQ(state["label"], "Hello, whoever you are!");

    state = Play(samples::UiSample(), clicks + "9 click Reset Button\n", 12)["state"];
    EXPECT_EQ(state["clicks"], 0);
    EXPECT_EQ(state["label"], "Clicks: 0");
    EXPECT_FLOAT_EQ(state["fill"].get<float>(), 0.0f);
}

TEST_F(SamplesTest, RoutinesWaitInScaledTimeRealTimeAndForAPress) {
    const auto phase = [&](const std::string& script, int frames) {
        return Play(samples::RoutinesSample(), script, frames)["state"];
    };
    // Green 2 s of game time (120 frames), amber 0.5 s of real time, then red until a press.
    EXPECT_EQ(phase("", 100)["phase"], "green");
    EXPECT_EQ(phase("", 140)["phase"], "amber");
    auto state = phase("", 400);
    EXPECT_EQ(state["phase"], "red");
    EXPECT_EQ(state["rounds"], 0);
    // A press at frame 200: red for one more second, then green again; the label flashed once
    // a frame for six frames beside the light's own routine.
    state = phase("200 click Cross Button\n", 280);
    EXPECT_EQ(state["phase"], "green");
    EXPECT_EQ(state["rounds"], 1);
    EXPECT_EQ(state["flashes"], 6);
    // Time stopped at frame 20: the green wait (scaled seconds) stands still...
    EXPECT_EQ(phase("20 click Time Button\n", 400)["phase"], "green");
    // ...while amber's wait (real seconds) runs on: stopped at frame 125, still amber by then,
    // red 30 frames later.
    EXPECT_EQ(phase("125 click Time Button\n", 170)["phase"], "red");
}

TEST_F(SamplesTest, TriggersCountEnterStayAndExitAlsoForAnObjectDestroyedInside) {
    const auto state = Play(samples::TriggersSample(), "", 420)["state"];
    // Four balls fall through, one rests inside, one is destroyed inside after 2 s.
    EXPECT_EQ(state["seen"], nlohmann::json({"Ball 1", "Ball 2", "Ball 3", "Ball 4", "Doomed Ball",
                                             "Resting Ball"}));
    EXPECT_EQ(state["inside"], nlohmann::json({"Resting Ball"}));
    EXPECT_EQ(state["enters"], 6);
    EXPECT_EQ(state["exits"], 5);
    // The resting ball stays in every step of the run: 420 frames are 350 steps.
    EXPECT_GE(state["stays"].get<int>(), 350);
}

TEST_F(SamplesTest, AnimationPulsesAndSlidesThePanelInAndOut) {
    const samples::Sample sample = samples::AnimationSample();
    auto dump = Play(sample, "", 24);
    EXPECT_GT(Object(dump, "Heart")["scale"].get<float>(), 1.05f) << "the heart beats";
    EXPECT_FLOAT_EQ(Object(dump, "Panel")["y"].get<float>(), 200.0f);

    dump = Play(sample, "10 click Toggle Button\n", 60);
    EXPECT_EQ(dump["state"]["clip"], "SlideIn");
    EXPECT_EQ(dump["state"]["open"], true);
    EXPECT_NEAR(Object(dump, "Panel")["y"].get<float>(), 700.0f, 0.5f);

    dump = Play(sample, "10 click Toggle Button\n70 click Toggle Button\n", 120);
    EXPECT_EQ(dump["state"]["toggles"], 2);
    EXPECT_EQ(dump["state"]["open"], false);
    EXPECT_NEAR(Object(dump, "Panel")["y"].get<float>(), 200.0f, 0.5f);
}

}  // namespace
