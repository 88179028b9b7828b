// The pointer test over controls and taps on buttons.
#include <gtest/gtest.h>

#include <map>

#include "EngineFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

using enginetest::EngineTest;

namespace {

// A control as a hit-test case declares it. Positions are world (field) units, y up.
struct ControlSpec {
    const char* name;
    engine::Vec2 at;
    engine::Vec2 size;
    // Must name a control earlier in the same Build list; Build looks it up with at(), which
    // throws for an unknown name.
    const char* parent = nullptr;  // name of an earlier spec
    int order = 0;
    // Zero means no Canvas at all, so a Canvas of order 0 comes about only together with
    // canvasOff.
    int canvasOrder = 0;  // nonzero: the object gets a Canvas with this order
    bool active = true;
    bool enabled = true;
    bool raycastTarget = true;
    bool label = false;  // a Text (not a raycast target unless set) instead of an Image
    const char* tag = "Untagged";
    bool canvasOff = false;  // a switched-off Canvas on the object
};

// One row of the hit-test table. want is compared whole, so a missing, extra or misplaced name
// fails the row, and an empty list demands no hit at all.
struct HitCase {
    const char* what;
    std::vector<ControlSpec> controls;
    engine::Vec2 screenPoint;       // logical screen units, y down
    std::vector<std::string> want;  // front to back
};

// Shared ground for the tap and selection tests too: Build fills the current engine from specs,
// and Names turns a pointer test into names that can be compared with a list.
class UiSystemTest : public EngineTest {
protected:
    // Creates the objects in list order, which is also the order that decides who is in front when
    // nothing else does. It adds to the engine as it stands, so a test may call it again to put
    // more objects over the first ones; parents are looked up only among the names of the same
    // call.
    void Build(const std::vector<ControlSpec>& specs) {
        std::map<std::string, engine::GameObject*> made;
        for (const ControlSpec& s : specs) {
            engine::GameObject& o = eng->CreateObject(s.name);
            made[s.name] = &o;
            o.tag = s.tag;
            if (s.parent != nullptr) {
                // The parent is attached before the position is written, so the spec's position
                // stays a world position for children as well.
                o.GetTransform().SetParent(made.at(s.parent), false);
            }
            o.GetTransform().SetPosition({s.at.x, s.at.y, 0.0f});
            engine::UiControl* c = nullptr;
            if (s.label) {
                auto* t = o.AddComponent<engine::Text>();
                t->text = s.name;
                c = t;
            } else {
                c = o.AddComponent<engine::Image>();
            }
            c->size = s.size;
            c->sortingOrder = s.order;
            // A label whose spec leaves raycastTarget at true keeps the default of Text, which is
            // what the label row of the hit table checks. The spec can only switch a label off; a
            // test that wants a label to be hit sets the flag on the Text itself.
            if (!s.label || s.raycastTarget == false) {
                c->raycastTarget = s.raycastTarget;
            }
            if (s.canvasOrder != 0 || s.canvasOff) {
                auto* canvas = o.AddComponent<engine::Canvas>();
                canvas->sortingOrder = s.canvasOrder;
                canvas->SetEnabled(!s.canvasOff);
            }
            c->SetEnabled(s.enabled);
            // Switched last, once the components are in place. A child of an inactive parent is
            // therefore built under an object that is already inactive.
            o.SetActive(s.active);
        }
    }
    // Keeps the order of HitTest, front to back, and checks on the way that each hit's control and
    // object belong together.
    std::vector<std::string> Names(engine::Vec2 screenPoint) {
        std::vector<std::string> out;
        for (const engine::UiHit& h : eng->GetUi().HitTest(screenPoint)) {
            EXPECT_EQ(&h.control->GetGameObject(), h.object);
            out.push_back(h.object->name);
        }
        return out;
    }
};

TEST_F(UiSystemTest, HitTestListsEveryVisibleControlUnderThePointFrontToBack) {
    // Screen (540, 960) is world (540, 960): the middle of the field.
    const engine::Vec2 mid{540, 960};
    // The field is 1920 units high and world y is 1920 minus screen y. In the edge row, screen
    // (590, 1010) is world (590, 910), exactly the lower right corner of a 100 unit square centred
    // on (540, 960). In the child row the tree runs Parent, Child, Sibling, depth first, and the
    // hits come in the reverse of that, although Child is last in the list.
    const HitCase cases[] = {
        {"later in the file is in front",
         {{"Back", {540, 960}, {400, 400}}, {"Front", {540, 960}, {200, 200}}},
         mid,
         {"Front", "Back"}},
        {"a point only the big one covers",
         {{"Back", {540, 960}, {400, 400}}, {"Front", {540, 960}, {200, 200}}},
         {540 + 150, 960},
         {"Back"}},
        {"outside everything", {{"Only", {540, 960}, {100, 100}}}, {100, 100}, {}},
        {"edges count as inside", {{"Edge", {540, 960}, {100, 100}}}, {590, 1010}, {"Edge"}},
        {"a higher sortingOrder beats file order",
         {{"Raised", {540, 960}, {300, 300}, nullptr, 5}, {"Plain", {540, 960}, {300, 300}}},
         mid,
         {"Raised", "Plain"}},
        {"a canvas order beats control order",
         {{"On top canvas", {540, 960}, {300, 300}, nullptr, 0, 2},
          {"High control", {540, 960}, {300, 300}, nullptr, 50, 1}},
         mid,
         {"On top canvas", "High control"}},
        {"a child is in front of its parent, and of the parent's later sibling's place",
         {{"Parent", {540, 960}, {600, 600}},
          {"Sibling", {540, 960}, {500, 500}},
          {"Child", {540, 960}, {200, 200}, "Parent"}},
         mid,
         {"Sibling", "Child", "Parent"}},
        {"inactive objects and their children are skipped",
         {{"Gone", {540, 960}, {300, 300}, nullptr, 0, 0, false},
          {"Gone child", {540, 960}, {100, 100}, "Gone"},
          {"Here", {540, 960}, {300, 300}}},
         mid,
         {"Here"}},
        {"a switched-off control is skipped",
         {{"Off", {540, 960}, {300, 300}, nullptr, 0, 0, true, false},
          {"On", {540, 960}, {300, 300}}},
         mid,
         {"On"}},
        {"raycastTarget false is skipped, labels by default",
         {{"Image", {540, 960}, {300, 300}},
          {"Not a target", {540, 960}, {300, 300}, nullptr, 0, 0, true, true, false},
          {"Label", {540, 960}, {300, 300}, nullptr, 0, 0, true, true, true, true}},
         mid,
         {"Image"}},
        {"a switched-off canvas hides what is below it",
         {{"Hidden root",
           {540, 960},
           {300, 300},
           nullptr,
           0,
           0,
           true,
           true,
           true,
           false,
           "Untagged",
           true},
          {"Hidden child", {540, 960}, {300, 300}, "Hidden root"},
          {"Visible", {540, 960}, {300, 300}}},
         mid,
         {"Visible"}},
        {"tags do not filter: callers walk past untagged hits",
         {{"Pause", {540, 960}, {300, 300}, nullptr, 0, 0, true, true, true, false, "Button"},
          {"Decoration", {540, 960}, {300, 300}}},
         mid,
         {"Decoration", "Pause"}},
    };
    for (const HitCase& c : cases) {
        // A new engine for each row; otherwise the controls of earlier rows would still lie under
        // the point.
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{1, prefDir});
        Build(c.controls);
        EXPECT_EQ(Names(c.screenPoint), c.want) << c.what;
    }
}

TEST_F(UiSystemTest, HitTestsFollowCanvasesSwitchedAddedRemovedAndNewParents) {
    // Each control keeps which canvases lie above it between pointer tests; every change to
    // the object tree must show in the next test.
    Build({{"Panel", {540, 960}, {600, 600}},
           {"Button", {540, 960}, {200, 200}, "Panel"},
           {"Other panel", {100, 100}, {10, 10}}});
    // References to the objects, since the steps below change the same three objects over and
    // over.
    engine::GameObject& panel = *eng->Find("Panel");
    engine::GameObject& button = *eng->Find("Button");
    engine::GameObject& other = *eng->Find("Other panel");
    const engine::Vec2 mid{540, 960};
    // This first pointer test matters beyond its own result: it runs before any canvas exists, so
    // an answer kept from here would show up as wrong in the steps that follow.
    EXPECT_EQ(Names(mid), (std::vector<std::string>{"Button", "Panel"}));
    // The canvas sits on Panel, above Button in the tree, so switching it off must hide both.
    auto* canvas = panel.AddComponent<engine::Canvas>();
    canvas->SetEnabled(false);
    EXPECT_TRUE(Names(mid).empty()) << "a canvas added switched off";
    canvas->SetEnabled(true);
    EXPECT_EQ(Names(mid), (std::vector<std::string>{"Button", "Panel"})) << "switched on";
    auto* hider = other.AddComponent<engine::Canvas>();
    hider->SetEnabled(false);
    // Neither control lies under Other panel yet, so its switched-off canvas changes nothing.
    // Other panel itself is a 10 unit square far from the middle and never shows up in the lists.
    EXPECT_EQ(Names(mid), (std::vector<std::string>{"Button", "Panel"}));
    // Called without the second argument, unlike in Build: Button keeps its place in the world, as
    // the later hits at the same point require.
    button.GetTransform().SetParent(&other);
    EXPECT_EQ(Names(mid), std::vector<std::string>{"Panel"}) << "moved under an off canvas";
    other.RemoveComponent(*hider);
    // Checked before a frame has run: a removed canvas must stop counting at once, not only when
    // it is deleted.
    EXPECT_EQ(Names(mid), (std::vector<std::string>{"Button", "Panel"})) << "that canvas removed";
    Frames(1);  // and deleted
    EXPECT_EQ(Names(mid), (std::vector<std::string>{"Button", "Panel"}));
}

TEST_F(UiSystemTest, ScreenPointsAreFlippedIntoFieldUnitsAndWorldCanvasesUseTheCamera) {
    Build({{"Bottom left", {100, 100}, {100, 100}}});
    // World y is 1920 - 1820 = 100, the centre of the control. The same numbers unflipped, on the
    // next line, mean world (100, 1820) and hit nothing.
    EXPECT_EQ(Names({100, 1820}), std::vector<std::string>{"Bottom left"});
    EXPECT_TRUE(Names({100, 100}).empty());
    // A world-space canvas under a camera that looks at (0, 0) with twice the field's zoom:
    // world (200, 200) shows at screen (540 + 200 * 2, 960 - 200 * 2).
    engine::GameObject& cam = eng->CreateObject("Camera");
    // The size is half the visible height: 960 world units fill 1920 screen units, hence two
    // screen units to each world unit.
    cam.AddComponent<engine::Camera>()->orthographicSize = 480.0f;
    Build({{"In the world", {200, 200}, {20, 20}}});
    eng->Find("In the world")->AddComponent<engine::Canvas>()->worldSpace = true;
    EXPECT_EQ(Names({940, 560}), std::vector<std::string>{"In the world"});
    // Flipped as for a screen canvas, (200, 1720) would be world (200, 200), the control's own
    // position. Bottom left is still there but ends at x 150, so it cannot answer by mistake.
    EXPECT_TRUE(Names({200, 1720}).empty()) << "not where a screen canvas would put it";
}

TEST_F(UiSystemTest, EventSystemAndPointerTestAskTheSameSystem) {
    Build({{"Pause", {540, 960}, {300, 300}}});
    auto* events = eng->CreateObject("EventSystem").AddComponent<engine::EventSystem>();
    EXPECT_EQ(events->RaycastAll({540, 960}).size(), 1u);
    // No press and no frame: a pointer that merely moved is enough, and the answer follows its
    // latest position.
    eng->GetInput().PointerMove(0, {540, 960});
    EXPECT_TRUE(events->IsPointerOverControl());
    eng->GetInput().PointerMove(0, {10, 10});
    EXPECT_FALSE(eng->GetUi().IsPointerOverControl());
}

// Taps: press and release of the first finger over the same interactable button.
struct TapCase {
    const char* what;
    engine::Vec2 down;
    engine::Vec2 up;
    // Applied to A only; B keeps its default in every row.
    bool interactable;
    int wantA;
    int wantB;
};

TEST_F(UiSystemTest, ATapClicksTheButtonItStartedAndEndedOn) {
    // A at screen x 200, B at screen x 800, both at screen y 960; a label sits on A.
    const TapCase cases[] = {
        {"tap on A", {200, 960}, {200, 960}, true, 1, 0},
        {"tap on the label over A reaches A", {210, 950}, {210, 950}, true, 1, 0},
        {"press on A, release on B", {200, 960}, {800, 960}, true, 0, 0},
        {"press on A, slide off and release outside", {200, 960}, {540, 300}, true, 0, 0},
        {"press outside, release on A", {540, 300}, {200, 960}, true, 0, 0},
        {"A not interactable", {200, 960}, {200, 960}, false, 0, 0},
        {"tap on B", {800, 960}, {800, 960}, true, 0, 1},
    };
    for (const TapCase& c : cases) {
        // Every row starts without a held finger, a selection or listeners left by the row before.
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{1, prefDir});
        Build({{"A", {200, 960}, {200, 200}}, {"B", {800, 960}, {200, 200}}});
        auto* a = eng->Find("A")->AddComponent<engine::Button>();
        auto* b = eng->Find("B")->AddComponent<engine::Button>();
        engine::GameObject& label = eng->CreateObject("Label");
        label.GetTransform().SetParent(eng->Find("A"), false);
        auto* t = label.AddComponent<engine::Text>();
        t->size = {100, 50};
        // Set by hand because a Text is no target by default. The label now lies in front of A's
        // centre, so a tap there hits the label first and has to find the button on its parent.
        t->raycastTarget = true;
        a->interactable = c.interactable;
        // The listeners count through references to these locals, so every frame that may deliver
        // a click has to run inside this loop body.
        int clicksA = 0;
        int clicksB = 0;
        a->onClick.AddListener([&] { ++clicksA; });
        b->onClick.AddListener([&] { ++clicksB; });
        // Press, move and release each get a frame of their own, so the UI sees them as separate
        // steps. In the rows for a plain tap the move goes to the point already pressed.
        eng->GetInput().PointerDown(0, c.down);
        Frames(1);
        eng->GetInput().PointerMove(0, c.up);
        Frames(1);
        eng->GetInput().PointerUp(0);
        Frames(2);
        EXPECT_EQ(clicksA, c.wantA) << c.what;
        EXPECT_EQ(clicksB, c.wantB) << c.what;
    }
}

TEST_F(UiSystemTest, AHeldButtonIsKnownAndTheTouchStillReachesInput) {
    Build({{"Play", {540, 960}, {200, 200}, nullptr, 0, 0, true, true, true, false, "Button"}});
    auto* button = eng->Find("Play")->AddComponent<engine::Button>();
    eng->GetInput().PointerDown(0, {540, 960});
    Frames(1);
    EXPECT_EQ(eng->GetUi().HeldButton(), button);
    // An ASSERT, because the next line reads touch 0 and needs it to exist. The phase shows that a
    // press on a button is not withheld from the game's own input.
    ASSERT_EQ(eng->GetInput().TouchCount(), 1);
    EXPECT_EQ(eng->GetInput().GetTouch(0).phase, engine::TouchPhase::Began);
    // World (100, 1820), well outside the button, which covers 440 to 640 across and 860 to 1060
    // up. The finger stays down, so the press is remembered and the button is held again once the
    // finger returns.
    eng->GetInput().PointerMove(0, {100, 100});
    Frames(1);
    EXPECT_EQ(eng->GetUi().HeldButton(), nullptr) << "slid off";
    eng->GetInput().PointerMove(0, {540, 960});
    Frames(1);
    EXPECT_EQ(eng->GetUi().HeldButton(), button) << "back on it";
    eng->GetInput().PointerUp(0);
    Frames(1);
    EXPECT_EQ(eng->GetUi().HeldButton(), nullptr);
}

TEST_F(UiSystemTest, OnlyTheFirstFingerTaps) {
    Build({{"A", {200, 960}, {200, 200}}, {"B", {800, 960}, {200, 200}}});
    int clicksB = 0;
    eng->Find("B")->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicksB; });
    // The first finger rests on an empty spot and stays down throughout. The second then makes a
    // full tap on B, at the point where the table above expects a first finger to click.
    eng->GetInput().PointerDown(0, {540, 300});
    Frames(1);
    eng->GetInput().PointerDown(1, {800, 960});
    Frames(1);
    eng->GetInput().PointerUp(1);
    Frames(2);
    EXPECT_EQ(clicksB, 0);
}

}  // namespace

namespace {

// Keys and pads move a selection over the controls a tap could reach: buttons, fields and
// sliders, never one behind a panel; Submit presses as a tap does.
class UiSelectionTest : public UiSystemTest {
protected:
    // The listener keeps both pointers, not copies: name has to be a string that lives on, such as
    // a literal, and clicks must outlive every press.
    engine::Button* AddButton(const char* name, std::vector<std::string>* clicks) {
        auto* b = eng->Find(name)->AddComponent<engine::Button>();
        b->onClick.AddListener([clicks, name] { clicks->push_back(name); });
        return b;
    }
    // Gives "" when nothing is selected, so a lost selection fails a comparison with a name
    // instead of crashing the test.
    std::string SelectedName() const {
        const engine::UiControl* c = eng->GetUi().Selected();
        return c != nullptr ? c->GetGameObject().name : "";
    }
};

TEST_F(UiSelectionTest, MovesByDirectionAndOrderOverWhatATapCouldReach) {
    // A 2 x 2 grid of buttons and a locked one; screen y grows downward, world y upward.
    Build({{"TL", {300, 1400}, {200, 100}},
           {"TR", {780, 1400}, {200, 100}},
           {"BL", {300, 900}, {200, 100}},
           {"BR", {780, 950}, {200, 100}},
           {"Locked", {540, 500}, {200, 100}}});
    std::vector<std::string> clicks;
    for (const char* n : {"TL", "TR", "BL", "BR"}) {
        AddButton(n, &clicks);
    }
    AddButton("Locked", &clicks)->interactable = false;
    engine::UiSystem& ui = eng->GetUi();
    EXPECT_FALSE(ui.SelectionShown());
    struct Step {
        engine::UiMove move;
        const char* want;
    };
    // The steps form one walk, each starting where the last one ended. BR lies 50 units higher
    // than BL, so Right must also find a neighbour that is not quite level. Next and Previous
    // ignore the positions and follow the order of creation: TL, TR, BL, BR.
    const Step steps[] = {
        {engine::UiMove::Down, "TL"},  // nothing selected: the first in hierarchy order
        {engine::UiMove::Down, "BL"},     {engine::UiMove::Right, "BR"},
        {engine::UiMove::Up, "TR"},       {engine::UiMove::Up, "TR"},  // nothing above: stays
        {engine::UiMove::Left, "TL"},     {engine::UiMove::Next, "TR"},
        {engine::UiMove::Next, "BL"},     {engine::UiMove::Next, "BR"},
        {engine::UiMove::Next, "TL"},  // wraps round; the locked button is never selected
        {engine::UiMove::Previous, "BR"},
    };
    for (const Step& s : steps) {
        ui.Move(s.move);
        EXPECT_EQ(SelectedName(), s.want);
    }
    EXPECT_TRUE(ui.SelectionShown());
    // The click is expected within the call itself; no frame runs before the list is compared.
    EXPECT_TRUE(ui.Submit());
    EXPECT_EQ(clicks, std::vector<std::string>{"BR"});

    // A panel over the lower row: its backdrop takes every tap there, so the lower buttons
    // cannot be reached; the selection moves on to the first one that can.
    Build({{"Panel", {540, 700}, {1080, 700}, nullptr, 0, 5}});
    // The panel covers world y 350 to 1050 on a canvas of order 5, and so both lower buttons,
    // while the upper row starts at 1350. BR was selected; the frame notices that it is out of
    // reach and falls back to TL.
    Frames(1);
    EXPECT_EQ(SelectedName(), "TL");
    ui.Move(engine::UiMove::Down);
    EXPECT_EQ(SelectedName(), "TL") << "BL lies under the panel";
    EXPECT_FALSE(ui.Reaches(*eng->Find("BL")->GetComponent<engine::Button>()));

    // A touch hides the selection: the player left the keys.
    eng->GetInput().PointerDown(0, {540, 100});
    Frames(1);
    // The touch at world (540, 1820) lands on no control, so any touch hides the selection, not
    // just one on a button. It is dropped, not only hidden.
    EXPECT_FALSE(ui.SelectionShown());
    EXPECT_EQ(ui.Selected(), nullptr);
}

TEST_F(UiSelectionTest, TabAndEnterComeFromTheKeysAndASliderStepsSideways) {
    Build({{"Play", {540, 1400}, {300, 100}}, {"Volume", {540, 1000}, {600, 60}}});
    std::vector<std::string> clicks;
    AddButton("Play", &clicks);
    engine::GameObject& volumeObject = *eng->Find("Volume");
    volumeObject.GetComponent<engine::Image>()->raycastTarget = true;
    auto* slider = volumeObject.AddComponent<engine::Slider>();
    slider->size = {600, 60};
    slider->value = 0.5f;
    int changes = 0;
    slider->onValueChanged.AddListener([&] { ++changes; });
    engine::Input& in = eng->GetInput();
    engine::UiSystem& ui = eng->GetUi();

    // Down and up arrive before the same frame; such a short press must still count.
    in.KeyDown(engine::Key::Tab);
    in.KeyUp(engine::Key::Tab);
    Frames(1);
    EXPECT_EQ(SelectedName(), "Play");
    in.KeyDown(engine::Key::Enter);
    in.KeyUp(engine::Key::Enter);
    Frames(1);
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
    // Shift is still down when the frame handles Tab, which turns Next into Previous.
    in.KeyDown(engine::Key::Shift);
    in.KeyDown(engine::Key::Tab);
    Frames(1);
    EXPECT_EQ(SelectedName(), "Volume") << "Shift+Tab goes back, round to the last";
    in.KeyUp(engine::Key::Tab);
    in.KeyUp(engine::Key::Shift);

    // With a slider selected, Left and Right change its value by 0.1 a step instead of moving the
    // selection: 0.5 becomes 0.7. Further Left steps at the end of the range do not leave the
    // slider either.
    ui.Move(engine::UiMove::Right);
    ui.Move(engine::UiMove::Right);
    EXPECT_FLOAT_EQ(slider->value, 0.7f);
    for (int i = 0; i < 12; ++i) {
        ui.Move(engine::UiMove::Left);
    }
    EXPECT_FLOAT_EQ(slider->value, 0.0f) << "clamped at the end";
    EXPECT_EQ(changes, 9) << "two up, seven down to 0, then nothing changes";
    EXPECT_EQ(SelectedName(), "Volume");

    // A finger sets the value where it holds and drags it along.
    in.PointerDown(0, {240 + 450, 920});  // three quarters along, screen y of the slider
    // The slider runs from x 240 to 840, so 690 gives 450 / 600 = 0.75, and world y 1000 is screen
    // y 920. The press alone sets the value, before any drag.
    Frames(1);
    EXPECT_FLOAT_EQ(slider->value, 0.75f);
    // Left of the slider the drag goes on, and the value is clamped to 0 rather than left at its
    // last position.
    in.PointerMove(0, {100, 920});  // beyond the left end
    Frames(1);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    in.PointerUp(0);
    Frames(2);
    // The one click is the earlier Enter on Play.
    EXPECT_TRUE(clicks.size() == 1) << "dragging a slider presses no button";
}

}  // namespace
