// Text entry: editing at the caret, the character limit on UTF-8 text, password masking, and
// keyboard focus moving between fields.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"

using enginetest::EngineTest;

namespace {

// Input fields are built in a test engine and driven on two levels. The editing tests call a
// field's methods directly and compare its text and byte caret straight after each call. The
// keyboard tests queue keys and text with the UI system or tap the screen, and a frame has to run
// before the effect can be checked. Screen y is 1920 minus world y, which ties the positions given
// to Field to those given to Tap.
class InputFieldTest : public EngineTest {
protected:
    // Fields made without a position all lie on the same spot. A test that taps has to place them
    // apart, further than their height of 100 when they share an x.
    engine::InputField& Field(const std::string& name, engine::Vec2 at = {540, 960}) {
        engine::GameObject& o = eng->CreateObject(name);
        o.GetTransform().SetPosition({at.x, at.y, 0.0f});
        auto* f = o.AddComponent<engine::InputField>();
        f->size = {600, 100};
        return *f;
    }
    // Press and release fall in separate frames, so the UI sees the touch begin before it ends.
    // One tap advances the engine by three frames.
    void Tap(engine::Vec2 screen) {
        eng->GetInput().PointerDown(0, screen);
        Frames(1);
        eng->GetInput().PointerUp(0);
        Frames(2);
    }
};

// One editing step: an operation and the text and caret (in bytes) it leaves.
struct Step {
    const char* op;  // "type:<text>", "back", "del", "left", "right", "home", "end", "set:<text>"
    const char* wantText;
    size_t wantCaret;
};

// The steps run in order on one field, each starting from the text and caret the last one left. A
// limit of 0 means no limit.
struct EditCase {
    const char* what;
    int limit;
    std::vector<Step> steps;
};

// Searching backwards from position 0 can match only at the start, so this is a prefix test, and 5
// and 4 are the prefix lengths. An unknown operation fails the test instead of passing as a step
// that did nothing.
void Apply(engine::InputField& f, const std::string& op) {
    if (op.rfind("type:", 0) == 0) {
        f.InsertText(op.substr(5));
    } else if (op.rfind("set:", 0) == 0) {
        f.SetText(op.substr(4));
    } else if (op == "back") {
        f.DeleteBackward();
    } else if (op == "del") {
        f.DeleteForward();
    } else if (op == "left") {
        f.MoveCaret(-1);
    } else if (op == "right") {
        f.MoveCaret(1);
    } else if (op == "home") {
        f.MoveCaretToStart();
    } else if (op == "end") {
        f.MoveCaretToEnd();
    } else {
        FAIL() << "unknown step " << op;
    }
}

TEST_F(InputFieldTest, EditingAtTheCaretKeepsWholeCharacters) {
    // "é" is 2 bytes, "€" 3, "🍕" 4.
    const EditCase cases[] = {
        {"typing appends", 0, {{"type:ab", "ab", 2}, {"type:c", "abc", 3}}},
        {"backspace removes a whole multi-byte character",
         0,
         {{"type:a\xc3\xa9", "a\xc3\xa9", 3}, {"back", "a", 1}, {"back", "", 0}, {"back", "", 0}}},
        {"the caret steps over characters, typing goes in between",
         0,
         {{"type:\xe2\x82\xac\xf0\x9f\x8d\x95", "\xe2\x82\xac\xf0\x9f\x8d\x95", 7},
          {"left", "\xe2\x82\xac\xf0\x9f\x8d\x95", 3},
          {"type:x", "\xe2\x82\xacx\xf0\x9f\x8d\x95", 4},
          {"home", "\xe2\x82\xacx\xf0\x9f\x8d\x95", 0},
          {"del", "x\xf0\x9f\x8d\x95", 0},
          {"right", "x\xf0\x9f\x8d\x95", 1},
          {"right", "x\xf0\x9f\x8d\x95", 5},
          {"right", "x\xf0\x9f\x8d\x95", 5},
          {"del", "x\xf0\x9f\x8d\x95", 5}}},
        {"the limit counts characters, not bytes",
         3,
         {{"type:\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9", 4},
          {"type:\xf0\x9f\x8d\x95\xf0\x9f\x8d\x95", "\xc3\xa9\xc3\xa9\xf0\x9f\x8d\x95", 8},
          {"type:z", "\xc3\xa9\xc3\xa9\xf0\x9f\x8d\x95", 8}}},
        {"SetText cuts at a character boundary and puts the caret at the end",
         2,
         {{"set:h\xc3\xa9llo", "h\xc3\xa9", 3}, {"set:\xe2\x82\xac", "\xe2\x82\xac", 3}}},
        {"control characters are not entered", 0, {{"type:a\nb\tc\x7f", "abc", 3}}},
        {"end after home", 0, {{"type:abc", "abc", 3}, {"home", "abc", 0}, {"end", "abc", 3}}},
    };
    for (const EditCase& c : cases) {
        engine::InputField& f = Field(c.what);
        f.characterLimit = c.limit;
        for (const Step& s : c.steps) {
            Apply(f, s.op);
            EXPECT_EQ(f.text, s.wantText) << c.what << " after " << s.op;
            EXPECT_EQ(f.CaretPosition(), s.wantCaret) << c.what << " after " << s.op;
            // A caret inside a character would split it at the next edit: in "a\xc3\xa9" the
            // offsets 0, 1 and 3 are boundaries, 2 is not.
            EXPECT_TRUE(engine::utf8::IsBoundary(f.text, f.CaretPosition())) << c.what;
        }
    }
}

TEST_F(InputFieldTest, ValueChangedFiresOnlyOnRealChanges) {
    engine::InputField& f = Field("Email");
    int changes = 0;
    f.onValueChanged.AddListener([&] { ++changes; });
    f.InsertText("a");
    f.SetText("a");     // same text
    f.DeleteForward();  // nothing after the caret
    f.characterLimit = 1;
    f.InsertText("b");  // no room
    f.DeleteBackward();
    // The two changes are the typed "a" and the final backspace. The three calls between them
    // leave the text as it was.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.text, "");
}

TEST_F(InputFieldTest, PasswordFieldsShowOneMaskPerCharacter) {
    engine::InputField& f = Field("Password");
    f.password = true;
    // Three characters of 1, 2 and 4 bytes: seven bytes must show as three masks, not seven.
    f.SetText("p\xc3\xa4\xf0\x9f\x8d\x95");
    const std::string mask(engine::InputField::kMask);
    EXPECT_EQ(f.DisplayText(), mask + mask + mask);
    EXPECT_EQ(f.text, "p\xc3\xa4\xf0\x9f\x8d\x95") << "the real text is kept";
    // SetText left the caret at byte 7. One step back crosses the four-byte character to byte 3,
    // with two characters before it.
    f.MoveCaret(-1);
    EXPECT_EQ(f.DisplayTextBeforeCaret(), mask + mask);
    f.password = false;
    EXPECT_EQ(f.DisplayText(), f.text);
    EXPECT_EQ(f.DisplayTextBeforeCaret(), "p\xc3\xa4");
}

TEST_F(InputFieldTest, TappingFocusesAndTypedKeysGoToTheFocusedFieldOnly) {
    engine::InputField& email = Field("Email", {540, 1200});       // screen y 720
    engine::InputField& password = Field("Password", {540, 900});  // screen y 1020
    int endEdits = 0;
    email.onEndEdit.AddListener([&] { ++endEdits; });
    engine::UiSystem& ui = eng->GetUi();
    // The exact text checked after the first tap also shows that this is dropped, not held for the
    // next field to gain focus.
    ui.QueueText("lost");
    Frames(1);
    EXPECT_EQ(email.text, "") << "no field focused: typing goes nowhere";

    Tap({540, 720});
    EXPECT_TRUE(email.IsFocused());
    ui.QueueText("me@x.org");
    // The queue keeps its order within a frame: the text goes in first, then the backspace takes
    // its last letter.
    ui.QueueKey(engine::UiKey::Backspace);
    Frames(1);
    EXPECT_EQ(email.text, "me@x.or");
    EXPECT_EQ(password.text, "");

    ui.QueueKey(engine::UiKey::Tab);
    // The Tab queued just before moves the focus first, so this text reaches the password field in
    // the same frame.
    ui.QueueText("secret");
    Frames(1);
    EXPECT_TRUE(password.IsFocused());
    EXPECT_EQ(password.text, "secret");
    EXPECT_EQ(endEdits, 1) << "leaving the email field ends its edit";

    ui.QueueKey(engine::UiKey::Tab);  // wraps round to the first field
    Frames(1);
    EXPECT_TRUE(email.IsFocused());
    ui.QueueKey(engine::UiKey::ShiftTab);
    Frames(1);
    EXPECT_TRUE(password.IsFocused());
    // Only the email field has a listener. The Tab out of the password field adds nothing;
    // ShiftTab out of the email field makes it 2.
    EXPECT_EQ(endEdits, 2);

    // Screen y 200 is world y 1720, well above the email field, which spans 1150 to 1250.
    Tap({540, 200});  // away from every field
    EXPECT_EQ(ui.Focused(), nullptr);
    ui.QueueKey(engine::UiKey::Backspace);
    Frames(1);
    EXPECT_EQ(password.text, "secret");

    Tap({540, 720});
    // Return ends the edit and gives up the focus without passing it to another field.
    ui.QueueKey(engine::UiKey::Return);
    Frames(1);
    EXPECT_EQ(ui.Focused(), nullptr);
    EXPECT_EQ(endEdits, 3);
}

TEST_F(InputFieldTest, HiddenOrLockedFieldsGiveUpAndRefuseFocus) {
    engine::InputField& a = Field("A", {540, 1200});
    engine::InputField& b = Field("B", {540, 900});
    a.Focus();
    EXPECT_TRUE(a.IsFocused());
    // The focus is gone as soon as the object is inactive; no frame runs before the check.
    a.GetGameObject().SetActive(false);
    EXPECT_EQ(eng->GetUi().Focused(), nullptr);
    b.interactable = false;
    b.Focus();
    EXPECT_EQ(eng->GetUi().Focused(), nullptr);
    // With one field inactive and the other locked, the search for the next field has to end
    // without a result.
    eng->GetUi().QueueKey(engine::UiKey::Tab);  // no field can take it
    Frames(1);
    EXPECT_EQ(eng->GetUi().Focused(), nullptr);
}

}  // namespace
