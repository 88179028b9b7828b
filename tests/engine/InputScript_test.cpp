// The input-script parser: every event shape, comments, ordering, and each kind of bad line
// reported with its line number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/TempDir.h"
#include "engine/runner/InputScript.h"

using engine::InputScript;
using engine::ScriptAction;
using engine::ScriptEvent;

namespace {

// Small builders make the events that a script should yield, and tables of script text are run
// through InputScript::Parse and compared with them or with the exact error message. Further tests
// check the order in which events are kept, the lookup by frame and loading from disk. The other
// builders start from this one and then set the fields their own action uses. Parse and Load
// signal failure by a result that tests false and put the reason in the error string.
ScriptEvent Ev(int frame, ScriptAction a, engine::Vec2 p, std::string name, std::string text,
               int line) {
    ScriptEvent e;
    e.frame = frame;
    e.action = a;
    e.position = p;
    e.name = std::move(name);
    e.text = std::move(text);
    e.line = line;
    return e;
}

// The line number is fixed at 1 here and in the builders below, so they fit only scripts whose
// event is on the first line.
ScriptEvent Key(int frame, engine::Key key, bool down) {
    ScriptEvent e = Ev(frame, ScriptAction::Key, {}, "", "", 1);
    e.key = key;
    e.down = down;
    return e;
}

ScriptEvent Pad(int frame, engine::PadButton button, bool down) {
    ScriptEvent e = Ev(frame, ScriptAction::PadButton, {}, "", "", 1);
    e.padButton = button;
    e.down = down;
    return e;
}

// The value is compared exactly with the parsed one, so cases are best given numbers a float holds
// exactly, as -0.75 is.
ScriptEvent Axis(int frame, engine::PadAxis axis, float value) {
    ScriptEvent e = Ev(frame, ScriptAction::PadAxis, {}, "", "", 1);
    e.padAxis = axis;
    e.value = value;
    return e;
}

ScriptEvent Focus(int frame, bool gained) {
    ScriptEvent e = Ev(frame, ScriptAction::Focus, {}, "", "", 1);
    e.focused = gained;
    return e;
}

TEST(InputScriptTest, ParsesEveryEventShape) {
    struct Case {
        const char* line;
        ScriptEvent expected;
    };
    // A # starts a comment after most events, but click and text take the rest of the line as it
    // is: "Retry #2" is a whole name and "# kept" is part of the text. A click name loses the
    // blanks around it and a trailing \r. Text splits at the first equals sign, so "Sum = 1 = 1"
    // gives "1 = 1", and loses just one space after it, so "Pass=  two" keeps one of its two.
    const std::vector<Case> cases = {
        {"1 down 540 100", Ev(1, ScriptAction::Down, {540, 100}, "", "", 1)},
        {"  12\tmove  0.5 1920  ", Ev(12, ScriptAction::Move, {0.5f, 1920}, "", "", 1)},
        {"7 down 1080 0 # top right corner", Ev(7, ScriptAction::Down, {1080, 0}, "", "", 1)},
        {"3 up", Ev(3, ScriptAction::Up, {}, "", "", 1)},
        {"3 up   # lift", Ev(3, ScriptAction::Up, {}, "", "", 1)},
        {"4 click Play Button", Ev(4, ScriptAction::Click, {}, "Play Button", "", 1)},
        {"4 click   Retry #2  \r", Ev(4, ScriptAction::Click, {}, "Retry #2", "", 1)},
        {"5 text Email Field = a@b.c", Ev(5, ScriptAction::Text, {}, "Email Field", "a@b.c", 1)},
        {"5 text Pass=  two  spaces # kept",
         Ev(5, ScriptAction::Text, {}, "Pass", " two  spaces # kept", 1)},
        {"5 text Name =", Ev(5, ScriptAction::Text, {}, "Name", "", 1)},
        {"5 text Sum = 1 = 1", Ev(5, ScriptAction::Text, {}, "Sum", "1 = 1", 1)},
        {"1000000000 up", Ev(1000000000, ScriptAction::Up, {}, "", "", 1)},
        {"6 key left down", Key(6, engine::Key::Left, true)},
        {"6 key space up  # drop", Key(6, engine::Key::Space, false)},
        {"6 key 1 down", Key(6, engine::Key::Num1, true)},
        {"6 pad start down", Pad(6, engine::PadButton::Start, true)},
        {"6 pad lb up", Pad(6, engine::PadButton::LeftShoulder, false)},
        {"6 pad leftx -0.75", Axis(6, engine::PadAxis::LeftX, -0.75f)},
        {"6 focus lost", Focus(6, false)},
        {"6 focus gained # back", Focus(6, true)},
    };
    for (const auto& c : cases) {
        // Adds the script line to any failure, since all cases share the same assertions.
        SCOPED_TRACE(c.line);
        std::string error;
        auto script = InputScript::Parse(c.line, &error);
        ASSERT_TRUE(script) << error;
        // The size is asserted first because the next line reads the first event.
        ASSERT_EQ(script->Events().size(), 1u);
        EXPECT_EQ(script->Events()[0], c.expected);
    }
}

TEST(InputScriptTest, ReportsEachBadLineWithItsNumber) {
    struct Case {
        const char* text;
        // The full message, compared word for word, so any change of wording in the parser has to
        // be made here too.
        const char* error;
    };
    const std::vector<Case> cases = {
        {"# fine\n\nx down 1 2", "line 3: the frame \"x\" is not a whole number"},
        {"1 up\n1.5 up", "line 2: the frame \"1.5\" is not a whole number"},
        {"0 up", "line 1: the frame \"0\" is before the first frame (frames count from 1)"},
        {"-3 up", "line 1: the frame \"-3\" is before the first frame (frames count from 1)"},
        {"+3 up", "line 1: the frame \"+3\" is not a whole number"},
        {"1000000001 up", "line 1: the frame \"1000000001\" is too large (at most 1000000000)"},
        {"99999999999999999999 up",
         "line 1: the frame \"99999999999999999999\" is too large (at most 1000000000)"},
        {"5", "line 1: an event is missing after the frame"},
        {"5 # comment", "line 1: an event is missing after the frame"},
        {"5 jump 1 2",
         "line 1: unknown event \"jump\" (expected down, move, up, click, text, key, pad or "
         "focus)"},
        {"5 DOWN 1 2",
         "line 1: unknown event \"DOWN\" (expected down, move, up, click, text, key, pad or "
         "focus)"},
        {"5 down 1", "line 1: down needs an x and a y"},
        {"5 move", "line 1: move needs an x and a y"},
        {"5 down 1 # 2", "line 1: down needs an x and a y"},
        {"5 down 1 2 3", "line 1: down takes an x and a y; unexpected \"3\""},
        {"5 down a 2", "line 1: x \"a\" is not a number"},
        {"5 move 1 2px", "line 1: y \"2px\" is not a number"},
        {"5 move 1 nan", "line 1: y \"nan\" is not a number"},
        {"5 move inf 1", "line 1: x \"inf\" is not a number"},
        {"5 down 1080.5 2", "line 1: x \"1080.5\" is outside the play field (0..1080)"},
        {"5 down -1 2", "line 1: x \"-1\" is outside the play field (0..1080)"},
        {"5 down 1 1921", "line 1: y \"1921\" is outside the play field (0..1920)"},
        {"5 up now", "line 1: up takes nothing; unexpected \"now\""},
        {"5 click", "line 1: click needs an object name"},
        {"5 click   \t", "line 1: click needs an object name"},
        {"5 text Email", "line 1: text needs \"<object name> = <text>\"; no '=' found"},
        {"5 text = x", "line 1: text needs an object name before '='"},
        {"1 up\r\n2 up\r\n3 hop\r\n",
         "line 3: unknown event \"hop\" (expected down, move, up, "
         "click, text, key, pad or focus)"},
        {"5 key", "line 1: key needs a key name and down or up"},
        {"5 key left", "line 1: key needs a key name and down or up"},
        {"5 key Left down", "line 1: unknown key \"Left\""},
        {"5 key left press", "line 1: key left needs down or up, not \"press\""},
        {"5 key left down now", "line 1: key takes a key name and down or up; unexpected \"now\""},
        {"5 pad z down", "line 1: unknown gamepad button or axis \"z\""},
        {"5 pad a 0.5", "line 1: pad a needs down or up, not \"0.5\""},
        {"5 pad leftx down", "line 1: the axis value \"down\" is not a number from -1 to 1"},
        {"5 pad leftx 1.5", "line 1: the axis value \"1.5\" is not a number from -1 to 1"},
        {"5 pad lefty nan", "line 1: the axis value \"nan\" is not a number from -1 to 1"},
        {"5 focus", "line 1: focus needs lost or gained"},
        {"5 focus away", "line 1: focus needs lost or gained"},
        {"1 down 1 yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
         "line 1: y \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // One bad line makes the whole parse fail, even after good ones, as in "1 up\n1.5 up"; no
        // partial script comes back.
        EXPECT_FALSE(InputScript::Parse(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScriptTest, EventsApplyInFrameOrderAndFileOrderWithinAFrame) {
    // The frames are out of order on purpose: frame 9 comes before frame 2, and the two events of
    // each are separated by an event of another frame.
    const char* text =
        "# a comment line\n"
        "   # an indented one\n"
        "\n"
        "9 up\n"
        "2 down 10 20\n"
        "9 click Retry\n"
        "2 move 30 40\n"
        "5 text Name = Ada\n";
    std::string error;
    auto script = InputScript::Parse(text, &error);
    ASSERT_TRUE(script) << error;
    std::vector<std::pair<int, int>> frameAndLine;
    for (const auto& e : script->Events()) {
        frameAndLine.emplace_back(e.frame, e.line);
    }
    const std::vector<std::pair<int, int>> expected = {{2, 5}, {2, 7}, {5, 8}, {9, 4}, {9, 6}};
    EXPECT_EQ(frameAndLine, expected);
    ASSERT_EQ(script->EventsAt(9).size(), 2u);
    EXPECT_EQ(script->EventsAt(9)[1].name, "Retry");
    // A frame with no events gives an empty result, whether it lies between scripted frames, like
    // 3, or after the last, like 10.
    EXPECT_TRUE(script->EventsAt(3).empty());
    EXPECT_TRUE(script->EventsAt(10).empty());
    EXPECT_EQ(script->LastFrame(), 9);

    // A script with only blank lines and comments is valid. Its last frame is 0, which no event
    // can have, since frames count from 1.
    auto empty = InputScript::Parse("\n# nothing\n", &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Events().empty());
    EXPECT_EQ(empty->LastFrame(), 0);
}

TEST(InputScriptTest, LoadNamesTheFile) {
    const base::TempDir dir("script");
    const auto path = dir.Path() / "script.txt";
    {
        // The inner scope closes the stream, which flushes the text to disk before Load reads it.
        std::ofstream out(path);
        out << "1 down 5 5\n2 up\n3 fly\n";
    }
    std::string error;
    EXPECT_FALSE(InputScript::Load(path.string(), &error));
    // Load puts the path in front of the parser's message and keeps the line number, here 3
    // because two good lines come first.
    EXPECT_EQ(error, path.string() +
                         ": line 3: unknown event \"fly\" (expected down, move, up, click, text, "
                         "key, pad or focus)");
    // With the file gone the same call fails before any parsing, so the message has no line
    // number. The error string still holds the last message, so Load has to replace it rather than
    // append to it.
    std::filesystem::remove(path);
    EXPECT_FALSE(InputScript::Load(path.string(), &error));
    EXPECT_EQ(error, path.string() + ": cannot read the script file");
}

}  // namespace
