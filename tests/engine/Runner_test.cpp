// The runner: the command line as a table of arguments and outcomes, and whole headless runs of
// a world built in code, through the same path the game executable takes.
#include <nlohmann/json.hpp>

#include <fstream>
#include <numeric>
#include <sstream>

#include "EngineFixture.h"
#include "Sanitizers.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/runner/InputScript.h"
#include "engine/runner/Runner.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"

using engine::RunnerOptions;
using engine::RunnerSetup;

namespace {

// Plays short runs of a small world through engine::Run and RunSession, then judges them by what
// they leave behind: exit code, message, dump, log, stored settings or a PNG. The fixture fills a
// RunnerSetup with hooks; Options turns flags into RunnerOptions, and Headless adds the shared
// input script and an output folder per tag. During a run the Recorder component gathers counts
// and writes them into the dump's state, where the tests read them back. The hooks read fixture
// members when the runner calls them, so a test must change setup or quitAt before it starts a
// run.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a run started on the next line reads the full text.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The options a command line of these flags would give: the application parses its own command
// line, so the runner's tests spell their runs the same way without one.
RunnerOptions Options(const std::vector<std::string>& args) {
    // Fields that no flag sets keep the defaults of RunnerOptions. A flag given twice takes its
    // last value, because each match simply assigns.
    RunnerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--headless") {
            o.headless = true;
            continue;
        }
        // Every flag but --headless uses up the next argument, and ++i steps over it so that it is
        // not read as a flag itself. For {"--frames", "30", "--seed", "9"}, i goes from 0 to 1
        // here and the loop goes on at 2. A flag at the very end gets an empty value, on which
        // std::stoll and std::stoull throw.
        const std::string value = i + 1 < args.size() ? args[++i] : "";
        if (flag == "--frames") {
            o.frames = std::stoll(value);
        } else if (flag == "--seed") {
            o.seed = std::stoull(value);
        } else if (flag == "--scene") {
            o.scene = value;
        } else if (flag == "--script") {
            o.scriptPath = value;
        } else if (flag == "--log") {
            o.logPath = value;
        } else if (flag == "--dump") {
            o.dumpPath = value;
        } else if (flag == "--screenshot") {
            o.screenshotPath = value;
        } else if (flag == "--content") {
            o.contentDir = value;
        } else if (flag == "--pref-dir") {
            o.prefDir = value;
        } else {
            // A misspelt flag fails the test but parsing goes on; a fatal assertion could not be
            // used in a function that returns a value.
            ADD_FAILURE() << "no such flag in this test: " << flag;
        }
    }
    return o;
}

engine::RunResult RunArgs(const std::vector<std::string>& args, const RunnerSetup& setup) {
    return engine::Run(Options(args), setup);
}

// Used both as the app name of the setup and to reopen stored settings, so the two must stay
// equal. The expected failure messages spell it out as their "sandbox: " prefix.
constexpr const char* kApp = "sandbox";

// ----- whole runs -----

// Counts clicks, keeps the name typed, quits on a given frame and stores a key on quit.
class Recorder : public engine::Component {
public:
    int clicks = 0;
    // Frame counts run upwards from 0, so -1 matches no frame and the run goes on to its limit.
    int quitAt = -1;
    int touchFrames = 0;
    // Not owned: it points at a component of the same world. Null is allowed and is reported as an
    // empty name.
    engine::InputField* field = nullptr;

    void OnFrame() override {
        // Counts frames with at least one touch, not touches. A touch still counts in the frame it
        // ends, so down at 2, move at 3 and up at 4 make three.
        touchFrames += GetEngine().GetInput().TouchCount() > 0 ? 1 : 0;
        // Compares for equality, so Quit is asked for once, from inside the frame; that frame
        // still counts, and a quit at 12 leaves a dump of frame 12.
        if (static_cast<int>(GetEngine().GetTime().FrameCount()) == quitAt) {
            GetEngine().Quit();
        }
    }
    // Leaves a trace on disk of the frame the run ended on. The tests read it after the run to
    // show that the quit hooks ran and that their settings were saved.
    void OnQuit() override {
        (void)GetEngine().GetSettings().SetInt(
            "quit frame", static_cast<int>(GetEngine().GetTime().FrameCount()));
    }
    // These keys turn up under "state" in the dump, which is how the tests see inside a world that
    // is gone by the time Run returns.
    void WriteState(nlohmann::json& state) const override {
        state["clicks"] = clicks;
        state["name"] = field != nullptr ? field->text : "";
        state["touchFrames"] = touchFrames;
    }
};

// Each test gets a fresh fixture, and with it its own folder, hooks and seen values. The hooks
// capture this, so a run must not outlive the fixture.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() : dir(enginetest::TempDir("runner")) {
        engine::Log::SetStderr(false);
        setup.registerComponents = [](engine::ComponentRegistry& r) {
            r.Register<Recorder>("Recorder");
        };
        setup.app.name = kApp;
        // Copies the option out while the run is starting, so a test can check that the flag
        // reached the hooks.
        setup.onEngineCreated = [this](engine::Engine&, const RunnerOptions& o) {
            seenPrefDir = o.prefDir;
        };
        setup.buildWorld = [this](engine::Engine& e, const RunnerOptions& o, std::string* error) {
            // Fails the run with a message of its own when registration did not happen, which is
            // what the test of a failing world builder relies on. It also pins the order:
            // components are registered before the world is built.
            if (!e.Registry().Has("Recorder")) {
                *error = "the app's components were not registered";
                return false;
            }
            seenScene = o.scene;
            auto& button = e.CreateObject("Play Button");
            button.GetTransform().SetPosition({540.0f, 300.0f, 0});
            button.AddComponent<engine::Image>()->size = {300, 120};
            auto* b = button.AddComponent<engine::Button>();
            auto& field = e.CreateObject("Name Field");
            auto* f = field.AddComponent<engine::InputField>();
            auto& rec = e.CreateObject("Recorder");
            // Created last, after the button and the field, so it is the third entry of the dump's
            // objects.
            rec.GetTransform().SetPosition({540.0f, 960.0f, 0});
            auto* r = rec.AddComponent<Recorder>();
            // Copied when the world is built; changing the fixture's quitAt after that has no
            // effect on the run.
            r->quitAt = quitAt;
            r->field = f;
            // Captures the recorder and the engine without owning them, which works because the
            // button that holds the listener lives in the same world. Each click overwrites the
            // stored score, so two clicks leave 20.
            b->onClick.AddListener([r, &e] {
                ++r->clicks;
                (void)e.GetSettings().SetInt("High Score Test", r->clicks * 10);
            });
            return true;
        };
        Write(dir + "/input.txt",
              "# a short session\n"
              "2 down 540 300\n"
              "3 move 600 300\n"
              "4 up\n"
              "5 click Play Button\n"
              "6 click Ghost\n"
              "7 text Name Field = Ada Lovelace\n"
              "9 click Play Button\n");
    }
    ~RunnerTest() override { std::filesystem::remove_all(dir); }

    // A headless run writing into its own sub-folder; returns the result.
    engine::RunResult Headless(const std::string& tag, std::vector<std::string> extra) {
        // Each tag has its own folder, preferences included, so settings stored by one run cannot
        // affect the next within a test.
        const std::string out = dir + "/" + tag;
        // Has to come first: the runner reports a log or dump path in a missing folder as a
        // failure instead of creating the folder.
        std::filesystem::create_directories(out);
        std::vector<std::string> args = {"--headless",     "--script",         dir + "/input.txt",
                                         "--dump",         out + "/dump.json", "--log",
                                         out + "/log.txt", "--pref-dir",       out + "/prefs"};
        // Appended last, so an extra flag wins over one of the same name above.
        args.insert(args.end(), extra.begin(), extra.end());
        return RunArgs(args, setup);
    }

    std::string dir;
    RunnerSetup setup;
    int quitAt = -1;
    std::string seenPrefDir;
    std::string seenScene;
};

TEST_F(RunnerTest, AScriptedHeadlessRunWritesDumpLogAndSettings) {
    const auto result = Headless("a", {"--frames", "30", "--scene", "TestScene"});
    // Fatal, because the files read below can only be relied on after a successful run.
    ASSERT_EQ(result.exitCode, engine::kExitOk) << result.message;
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(seenPrefDir, dir + "/a/prefs");
    EXPECT_EQ(seenScene, "TestScene");

    const auto dump = nlohmann::json::parse(Read(dir + "/a/dump.json"));
    EXPECT_EQ(dump["frame"], 30);
    // The script's two click lines for Play Button, at frames 5 and 9; the click on Ghost finds no
    // button and adds nothing.
    EXPECT_EQ(dump["state"]["clicks"], 2);
    EXPECT_EQ(dump["state"]["name"], "Ada Lovelace");
    EXPECT_EQ(dump["state"]["touchFrames"], 3);  // began, moved, ended
    // Fatal, since the next line indexes the third object.
    ASSERT_EQ(dump["objects"].size(), 3u);
    EXPECT_EQ(dump["objects"][2]["name"], "Recorder");

    // Compares the whole log, so any further line would fail the test. A click on an unknown name
    // is a warning only: the run went on and exited with kExitOk.
    EXPECT_EQ(Read(dir + "/a/log.txt"),
              "warning: Script line 6 (frame 6): click \"Ghost\": no active object by that name "
              "has a button\n");

    // Opens the preferences folder afresh, so the values must have been written to disk by the
    // run.
    const engine::Settings stored(dir + "/a/prefs", kApp);
    EXPECT_EQ(stored.GetInt("High Score Test"), 20);
    EXPECT_EQ(stored.GetInt("quit frame"), 30);  // quit hooks ran at the end
}

TEST_F(RunnerTest, EqualRunsGiveEqualDumpsAndLogs) {
    ASSERT_EQ(Headless("a", {"--frames", "40", "--seed", "9"}).exitCode, engine::kExitOk);
    ASSERT_EQ(Headless("b", {"--frames", "40", "--seed", "9"}).exitCode, engine::kExitOk);
    // Compares the bytes of two runs with different output folders, so neither paths nor the time
    // of day may find their way into the dump or the log.
    EXPECT_EQ(Read(dir + "/a/dump.json"), Read(dir + "/b/dump.json"));
    EXPECT_EQ(Read(dir + "/a/log.txt"), Read(dir + "/b/log.txt"));
    ASSERT_EQ(Headless("c", {"--frames", "41", "--seed", "9"}).exitCode, engine::kExitOk);
    // One more frame has to show in the dump, which proves that the comparison above can tell runs
    // apart.
    EXPECT_NE(Read(dir + "/a/dump.json"), Read(dir + "/c/dump.json"));
}

TEST_F(RunnerTest, TheAfterFrameHookSeesEachFrameOnceAndItsInputReachesTheNext) {
    std::vector<std::uint64_t> seen;
    setup.afterFrame = [&seen](engine::Engine& e) {
        seen.push_back(e.GetTime().FrameCount());
        // A tap of its own after frame 20: down, then up after frame 22.
        if (e.GetTime().FrameCount() == 20) {
            // The frame has already been played when the hook runs, so this touch begins in frame
            // 21.
            e.GetInput().PointerDown(0, {540.0f, 300.0f});
        } else if (e.GetTime().FrameCount() == 22) {
            e.GetInput().PointerUp(0);
        }
    };
    const auto result = Headless("hook", {"--frames", "25"});
    ASSERT_EQ(result.exitCode, engine::kExitOk) << result.message;
    std::vector<std::uint64_t> expected(25);
    // Fills in 1 to 25: the hook first runs after frame 1, not for the loaded world, and neither
    // skips nor repeats a frame.
    std::iota(expected.begin(), expected.end(), 1u);
    EXPECT_EQ(seen, expected);
    // The script's three touch frames plus the hook's: began (21), stationary (22), ended (23).
    const auto dump = nlohmann::json::parse(Read(dir + "/hook/dump.json"));
    EXPECT_EQ(dump["state"]["touchFrames"], 6);
}

TEST_F(RunnerTest, TheRunEndsWhenTheGameQuits) {
    // Set before either run, because buildWorld copies it into the Recorder.
    quitAt = 12;
    struct Case {
        std::string tag;
        std::vector<std::string> frames;
    };
    // With a limit of 100 the quit must win over the limit; with no limit at all it is the only
    // thing that ends the run.
    for (const auto& c : std::vector<Case>{{"limit", {"--frames", "100"}}, {"nolimit", {}}}) {
        SCOPED_TRACE(c.tag);
        const auto result = Headless(c.tag, c.frames);
        ASSERT_EQ(result.exitCode, engine::kExitOk) << result.message;
        const std::string out = dir + "/" + c.tag;
        EXPECT_EQ(nlohmann::json::parse(Read(out + "/dump.json"))["frame"], 12);
        EXPECT_EQ(engine::Settings(out + "/prefs", kApp).GetInt("quit frame"), 12);
    }
}

TEST_F(RunnerTest, ASessionTakenFrameByFrameIsTheSameRun) {
    ASSERT_EQ(Headless("whole", {"--frames", "30", "--seed", "4"}).exitCode, engine::kExitOk);
    // The browser's way: start, one frame per call from outside, finish.
    const std::string out = dir + "/stepped";
    std::filesystem::create_directories(out);
    engine::RunResult failure;
    // Same script, seed and frame limit as the run above, with only the output folder changed, so
    // the files of both can be compared byte for byte.
    auto session = engine::RunSession::Start(
        Options({"--headless", "--script", dir + "/input.txt", "--dump", out + "/dump.json",
                 "--log", out + "/log.txt", "--pref-dir", out + "/prefs", "--frames", "30",
                 "--seed", "4"}),
        setup, &failure);
    ASSERT_NE(session, nullptr) << failure.message;
    int frames = 0;
    // Frame returns true for each frame it played and false once the limit is reached, so the body
    // runs 30 times and the counter matches the engine's own.
    while (session->Frame()) {
        ++frames;
        EXPECT_EQ(session->GetEngine().GetTime().FrameCount(), static_cast<std::uint64_t>(frames));
    }
    EXPECT_EQ(frames, 30);
    EXPECT_FALSE(session->Frame());  // over stays over
    // The files are read only after Finish, which ends the run and gives the result that Run would
    // have returned.
    const engine::RunResult result = session->Finish();
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    EXPECT_EQ(Read(out + "/dump.json"), Read(dir + "/whole/dump.json"));
    EXPECT_EQ(Read(out + "/log.txt"), Read(dir + "/whole/log.txt"));
    EXPECT_EQ(engine::Settings(out + "/prefs", kApp).GetInt("quit frame"), 30);

    // A run that cannot start says why, as Run does, and leaves nothing behind to finish.
    failure = {};
    // The script is read at the start, so a missing one gives a null session, with the reason in
    // failure.
    EXPECT_EQ(engine::RunSession::Start(Options({"--headless", "--script", dir + "/none.txt"}),
                                        setup, &failure),
              nullptr);
    EXPECT_EQ(failure.exitCode, engine::kExitFailed);
    EXPECT_NE(failure.message.find("none.txt"), std::string::npos) << failure.message;
}

TEST_F(RunnerTest, FramesZeroDumpsTheLoadedWorld) {
    const auto result = Headless("z", {"--frames", "0"});
    ASSERT_EQ(result.exitCode, engine::kExitOk) << result.message;
    const auto dump = nlohmann::json::parse(Read(dir + "/z/dump.json"));
    // No frame is played, yet the world is built and dumped, and the Recorder still reports its
    // starting values.
    EXPECT_EQ(dump["frame"], 0);
    EXPECT_EQ(dump["state"]["clicks"], 0);
    // One warning stands for all the events past the limit and names the last of them, frame 9.
    EXPECT_EQ(Read(dir + "/z/log.txt"),
              "warning: Script events after frame 0 are never applied (the last is at frame 9)\n");
}

TEST_F(RunnerTest, FailuresExitWithAClearMessage) {
    Write(dir + "/bad.txt", "1 down 10 10\n2 hover 5 5\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
        bool startsWith = false;
    };
    const std::vector<Case> cases = {
        {"bad script",
         {"--headless", "--script", dir + "/bad.txt"},
         "sandbox: script " + dir +
             "/bad.txt: line 2: unknown event \"hover\" (expected down, move, up, click, text, "
             "key, pad or focus)"},
        {"missing script",
         {"--headless", "--script", dir + "/none.txt"},
         "sandbox: script " + dir + "/none.txt: cannot read the script file"},
        {"unwritable log",
         {"--headless", "--frames", "1", "--log", dir + "/no/log.txt"},
         "sandbox: cannot write the log file \"" + dir + "/no/log.txt\""},
        {"unwritable dump",
         {"--headless", "--frames", "1", "--dump", dir + "/no/dump.json"},
         "sandbox: cannot write the dump file \"" + dir + "/no/dump.json\""},
        {"screenshot without renderer",
         {"--headless", "--frames", "1", "--screenshot", dir + "/shot.png"},
         "sandbox: cannot write the screenshot \"" + dir +
             "/shot.png\": this headless run has no renderer to capture a frame from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = c.args;
        // Added to every case so that the runs which do start keep their settings inside the
        // test's folder.
        args.insert(args.end(), {"--pref-dir", dir + "/prefs"});
        const auto result = RunArgs(args, setup);
        EXPECT_EQ(result.exitCode, engine::kExitFailed);
        // The full text is compared, with the app's name in front and the path as it was given.
        EXPECT_EQ(result.message, c.message);
    }
}

TEST_F(RunnerTest, TheWorldBuilderCanFailTheRun) {
    // An empty hook is accepted and simply skipped; the run fails later, when buildWorld looks for
    // the Recorder.
    setup.registerComponents = nullptr;
    const auto result = Headless("f", {"--frames", "5"});
    EXPECT_EQ(result.exitCode, engine::kExitFailed);
    EXPECT_EQ(result.message, "sandbox: the app's components were not registered");
}

TEST_F(RunnerTest, ContentIsFoundOrTheRunSaysWhereItLooked) {
    RunnerSetup content;  // loads content: no world builder
    content.app.name = kApp;
    const std::string prefs = dir + "/prefs";
    // Takes the arguments by value to append to them, and content by reference, so the contentDirs
    // set further down are seen by the later calls.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--headless", "--frames", "1", "--pref-dir", prefs});
        return RunArgs(args, content);
    };
    auto r = run({"--content", dir + "/nowhere"});
    EXPECT_EQ(r.exitCode, engine::kExitFailed);
    EXPECT_EQ(r.message, "sandbox: the content folder \"" + dir + "/nowhere\" does not exist");

    r = run({});
    EXPECT_EQ(r.message,
              "sandbox: no content folder found (looked in: nothing); use --content DIR");
    // Neither folder exists yet, so the message lists both, in the order they are searched.
    content.contentDirs = {dir + "/a", dir + "/b"};
    r = run({});
    EXPECT_EQ(r.message, "sandbox: no content folder found (looked in: " + dir + "/a, " + dir +
                             "/b); use --content DIR");

    // The first existing default is the one loaded; an empty folder is not valid content.
    std::filesystem::create_directories(dir + "/b");
    // The first folder is still missing, so the search moves on to the second; the message names
    // it, which shows which one was chosen.
    r = run({});
    EXPECT_EQ(r.exitCode, engine::kExitFailed);
    // A search that may only match at position 0 is a test for a prefix. The rest of the message
    // gives the reason and is left open.
    EXPECT_EQ(r.message.rfind("sandbox: content \"" + dir + "/b\" could not be loaded: ", 0), 0u)
        << r.message;
}

// A window run (on SDL's offscreen driver, no display needed) plays its frames, writes the last
// one as a PNG and tears the platform down before the engine it is hooked into.
TEST_F(RunnerTest, AWindowRunWritesAScreenshotAndShutsDownCleanly) {
    // Declared first and so destroyed last, after Run has taken the platform down.
    [[maybe_unused]] const testsupport::IgnoreDriverLeaks driverLeaks;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Called because these arguments lack --headless.
    setup.windowPlatform = [](const RunnerOptions& o, std::string*) {
        engine::WindowOptions window;
        window.assetsDir = o.assetsDir;
        return engine::CreateSdlPlatform(window);
    };
    const std::string shot = dir + "/shot.png";
    const auto result =
        RunArgs({"--frames", "3", "--screenshot", shot, "--pref-dir", dir + "/p"}, setup);
    EXPECT_EQ(result.exitCode, engine::kExitOk) << result.message;
    std::ifstream png(shot, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips
    // the first byte. If the file is missing, magic stays zero and the check fails.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(RunnerTest, AWindowRunCanHandItsFramesToTheLoopThatOwnsThem) {
    // A platform without a window stands in for the page; the loop that owns the frames keeps
    // the session, as the browser does, and the run goes on after Run returns.
    setup.windowPlatform = [](const RunnerOptions&, std::string*) {
        return std::make_unique<engine::HeadlessPlatform>(engine::InputScript());
    };
    std::unique_ptr<engine::RunSession> kept;
    // The hook takes ownership of the session, and what it returns becomes the result of Run.
    setup.windowFrames = [&kept](std::unique_ptr<engine::RunSession> session) {
        kept = std::move(session);
        return engine::RunResult{engine::kExitOk, "running in the page"};
    };
    const std::string out = dir + "/page";
    std::filesystem::create_directories(out);
    const auto result =
        RunArgs({"--frames", "5", "--dump", out + "/dump.json", "--pref-dir", out}, setup);
    EXPECT_EQ(result.message, "running in the page");
    ASSERT_NE(kept, nullptr);
    // The session is handed over before its first frame, so the loop below plays all five.
    EXPECT_EQ(kept->GetEngine().GetTime().FrameCount(), 0u);
    while (kept->Frame()) {
    }
    EXPECT_EQ(kept->Finish().exitCode, engine::kExitOk);
    EXPECT_EQ(nlohmann::json::parse(Read(out + "/dump.json"))["frame"], 5);

    // A headless run loops here whatever the setup says.
    kept.reset();
    // The hook is still set and kept was emptied just above, so a null kept afterwards shows that
    // the headless run did not call it.
    ASSERT_EQ(Headless("headless", {"--frames", "4"}).exitCode, engine::kExitOk);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(nlohmann::json::parse(Read(dir + "/headless/dump.json"))["frame"], 4);
}

TEST_F(RunnerTest, AWindowRunNeedsAWindowPlatform) {
    // The fixture sets no windowPlatform, and without --headless the run fails instead of quietly
    // going headless.
    const auto result = RunArgs({"--frames", "1", "--pref-dir", dir + "/p"}, setup);
    EXPECT_EQ(result.exitCode, engine::kExitFailed);
    EXPECT_EQ(result.message, "sandbox: this build has no window support; use --headless");
}

}  // namespace
