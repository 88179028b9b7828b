// Keys and gamepads play the game as touches do, through the same gates, and reach the menus
// and panels; a player who leaves comes back to a paused game.
#include <string>

#include "GameFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiSystem.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/drop/FoodDrop.h"
#include "game/flow/GameControls.h"
#include "game/flow/PauseMenu.h"
#include "game/loss/Bounds.h"

using engine::Key;
using engine::PadButton;
using gametest::GameTest;

namespace {

class GameControlsTest : public GameTest {
protected:
    engine::Input& In() { return eng->GetInput(); }
    // A key (or pad button) pressed and held for n frames, then let go.
    void HoldKey(Key key, int frames) {
        In().KeyDown(key);
        Frames(frames);
        In().KeyUp(key);
        Frames(1);
    }
    void TapKey(Key key) { HoldKey(key, 1); }
    void TapPad(PadButton button) {
        In().PadButtonDown(button);
        Frames(1);
        In().PadButtonUp(button);
        Frames(1);
    }
    grubtide::FoodDrop* Drop() { return Get<grubtide::FoodDrop>("Capsule"); }
    float DropperX() { return Drop()->GetTransform().Position().x; }
    // Foods that fell from the dropper: tier-1 copies that are not the three previews.
    int Dropped() {
        int n = 0;
        grubtide::FoodDrop* drop = Drop();
        for (engine::GameObject* food : eng->FindAllWithTag("Food1")) {
            n += (food != drop->CurrentFirstFood() && food != drop->currentSecondFood.Get() &&
                  food != drop->CurrentThirdFood() && !food->IsDestroying())
                     ? 1
                     : 0;
        }
        return n;
    }
    bool Paused() { return Drop()->pauseMenu && Drop()->pauseMenu->isPaused; }
    std::string Selected() {
        const engine::UiControl* c = eng->GetUi().Selected();
        return c != nullptr ? c->GetGameObject().name : "";
    }
};

TEST_F(GameControlsTest, KeysAimAndDropAsAFingerDoes) {
    Load("TestScene");
    Frames(3);
    const float start = DropperX();
    HoldKey(Key::Right, 20);
    Frames(70);  // the dropper catches up with where the keys aimed, then the finger goes
    const float aimed = DropperX();
    EXPECT_GT(aimed, start + 100.0f);
    EXPECT_EQ(In().TouchCount(), 0) << "the aiming finger lifts without a release";
    EXPECT_EQ(Dropped(), 0) << "aiming alone drops nothing";
    HoldKey(Key::A, 10);
    Frames(30);
    EXPECT_LT(DropperX(), aimed);

    TapKey(Key::Space);
    Frames(2);
    EXPECT_EQ(Dropped(), 1);
    EXPECT_FALSE(Drop()->canDrop) << "dropping cools down as after a tap";
    TapKey(Key::Down);  // cooling: the same gate as a finger's release
    Frames(2);
    EXPECT_EQ(Dropped(), 1);
    Frames(100);
    HoldKey(Key::Left, 10);  // aim and drop in one go: the finger lifts where it aimed
    TapKey(Key::Space);
    Frames(2);
    EXPECT_EQ(Dropped(), 2);
}

TEST_F(GameControlsTest, APadAimsDropsFiresAndPausesThroughTheSameGates) {
    Load("TestScene");
    Frames(3);
    const float start = DropperX();
    In().SetPadAxis(engine::PadAxis::LeftX, 0.1f);  // inside the dead zone
    Frames(20);
    EXPECT_FLOAT_EQ(DropperX(), start);
    In().SetPadAxis(engine::PadAxis::LeftX, -1.0f);
    Frames(20);
    In().SetPadAxis(engine::PadAxis::LeftX, 0.0f);
    Frames(30);
    EXPECT_LT(DropperX(), start - 100.0f);
    TapPad(PadButton::A);
    Frames(2);
    EXPECT_EQ(Dropped(), 1);

    // A full bomb bar: the left shoulder taps "TNTButton" and the bomb goes into the queue.
    auto* bomb = Get<grubtide::Bomb_Controller>("BombManager");
    Frames(100);
    bomb->currentTntScore = bomb->maxTntScore;
    TapPad(PadButton::LeftShoulder);
    ASSERT_GE(Drop()->foodList.size(), 2u);
    EXPECT_EQ(Drop()->foodList[1].Name(), "Bomb");
    EXPECT_EQ(bomb->currentTntScore, 0.0f);

    TapPad(PadButton::Start);
    EXPECT_TRUE(Paused());
    // Paused: the stick and A move and press the pause panel's selection, not the dropper, and
    // the ability buttons lie under the panel where no tap reaches them.
    const float before = DropperX();
    bomb->currentTntScore = bomb->maxTntScore;
    TapPad(PadButton::LeftShoulder);
    EXPECT_EQ(bomb->currentTntScore, bomb->maxTntScore);
    In().SetPadAxis(engine::PadAxis::LeftX, 1.0f);
    Frames(10);
    In().SetPadAxis(engine::PadAxis::LeftX, 0.0f);
    Frames(1);
    EXPECT_EQ(DropperX(), before);
    TapPad(PadButton::B);  // back: the pause panel's resume button
    EXPECT_FALSE(Paused());
}

TEST_F(GameControlsTest, KeysPauseAndResumeAndNeverReachWhatThePanelCovers) {
    Load("TestScene");
    Frames(3);
    TapKey(Key::P);
    ASSERT_TRUE(Paused());
    Frames(30);  // the panel slides in
    const float before = DropperX();
    HoldKey(Key::Right, 20);
    TapKey(Key::Num1);
    Frames(5);
    EXPECT_EQ(DropperX(), before) << "paused: keys aim nothing";
    EXPECT_EQ(Dropped(), 0);
    EXPECT_TRUE(eng->GetUi().SelectionShown()) << "they move the selection on the panel";
    EXPECT_NE(Selected(), "TNTButton") << "never to what the panel covers";
    EXPECT_TRUE(Paused());
    TapKey(Key::Escape);
    EXPECT_FALSE(Paused());
    TapKey(Key::Escape);
    EXPECT_FALSE(Paused()) << "the panel sliding out still covers the pause button";
    Frames(30);
    TapKey(Key::Escape);
    EXPECT_TRUE(Paused()) << "in play Escape pauses again";
    TapKey(Key::P);
    EXPECT_FALSE(Paused());
}

TEST_F(GameControlsTest, MenusAreNavigatedAndPressedWithKeysAndPads) {
    Load("MenuScene");
    Frames(2);
    TapKey(Key::Down);
    EXPECT_EQ(Selected(), "Play Button") << "the first control in the menu's order";
    TapKey(Key::Enter);
    EXPECT_NE(eng->Find("Play Panel"), nullptr);
    Frames(1);
    EXPECT_EQ(Selected(), "Endless Button") << "the selection moves into the opened panel";
    TapPad(PadButton::DpadDown);
    EXPECT_EQ(Selected(), "Pizza Button");
    TapPad(PadButton::B);
    EXPECT_EQ(eng->Find("Play Panel"), nullptr) << "back closes the panel";
    EXPECT_EQ(Selected(), "Play Button") << "and the selection goes back to the menu";
    TapKey(Key::Right);
    EXPECT_EQ(Selected(), "Quit Button") << "the nearest to the right, below";
    TapKey(Key::Up);
    EXPECT_EQ(Selected(), "Play Button");
    TapPad(PadButton::A);
    TapPad(PadButton::A);  // Endless, the panel's first button
    Frames(2);
    EXPECT_EQ(eng->ActiveScene().name, "TestScene");
}

TEST_F(GameControlsTest, LeavingMidGamePausesAndTheGameWaitsUntilTheRestStarts) {
    Load("TestScene");
    Frames(3);
    TapKey(Key::Space);
    Frames(3);
    ASSERT_EQ(Dropped(), 1);
    eng->SetAway(true);
    Frames(1);
    EXPECT_TRUE(Paused()) << "the player left: the pause panel waits for them";
    std::vector<float> heights;
    for (auto* food : eng->FindAllWithTag("Food1")) {
        heights.push_back(food->GetTransform().Position().y);
    }
    Frames(60);
    std::vector<float> after;
    for (auto* food : eng->FindAllWithTag("Food1")) {
        after.push_back(food->GetTransform().Position().y);
    }
    EXPECT_EQ(after, heights) << "away: the falling food waits in the air";
    eng->SetAway(false);
    Frames(2);
    EXPECT_TRUE(Paused()) << "back: the game is on the pause panel";
    TapKey(Key::Escape);
    EXPECT_FALSE(Paused());

    // Leaving from the end panel or a pause leaves both as they are.
    TapKey(Key::P);
    eng->SetAway(true);
    Frames(1);
    eng->SetAway(false);
    Frames(1);
    EXPECT_TRUE(Paused());
}

}  // namespace
