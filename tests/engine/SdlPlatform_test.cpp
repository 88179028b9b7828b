// The SDL platform's input: mouse and touches become engine touches in field coordinates
// through the letterbox, keys reach the focused field, Escape is "back", closing ends the run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "EngineFixture.h"
#include "RenderFixture.h"
#include "engine/render/Camera.h"
#include "engine/sdl/Letterbox.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"

using engine::TouchPhase;
using enginetest::EngineTest;

namespace {

// Checks the arithmetic that fits a 1080 x 1920 field into a window, the camera's conversions, and
// the SDL platform that feeds window events to the engine. The fixture opens a 270 x 480 offscreen
// frame on SDL's dummy driver. Its tests push made-up events onto SDL's queue and then call Step,
// which polls them, plays one engine frame and ends it; until that call the engine has seen
// nothing. Results are read from the engine's Input, from UI components or from a screenshot.
TEST(LetterboxTest, FitsThePortraitFieldAndMapsPointsBothWays) {
    struct Case {
        float w, h;
        float wantX, wantY, wantW, wantH;
    };
    // The field keeps its 9:16 shape and is centred. In the 1000 x 1000 window the height decides:
    // the width is 1000 * 1080 / 1920 = 562.5, which leaves (1000 - 562.5) / 2 = 218.75 on each
    // side.
    const Case cases[] = {
        {540, 960, 0, 0, 540, 960},              // exactly portrait
        {1000, 1000, 218.75f, 0, 562.5f, 1000},  // square: bars left and right
        {540, 1920, 0, 480, 540, 960},           // tall: room above and below
        {0, 0, 0.21875f, 0, 0.5625f, 1},         // a zero window counts as 1x1: still finite
    };
    for (const Case& c : cases) {
        const engine::Letterbox box = engine::Letterbox::Fit(c.w, c.h);
        EXPECT_NEAR(box.x, c.wantX, 1e-3f) << c.w << "x" << c.h;
        EXPECT_NEAR(box.y, c.wantY, 1e-3f) << c.w << "x" << c.h;
        EXPECT_NEAR(box.width, c.wantW, 1e-3f) << c.w << "x" << c.h;
        EXPECT_NEAR(box.height, c.wantH, 1e-3f) << c.w << "x" << c.h;
        // The two mappings must undo each other for every window, also the zero one, where a scale
        // of 0 would give no finite answer.
        const engine::Vec2 p = box.ToField(box.FromField({300, 1500}));
        EXPECT_NEAR(p.x, 300.0f, 1e-3f);
        EXPECT_NEAR(p.y, 1500.0f, 1e-3f);
    }
    const engine::Letterbox square = engine::Letterbox::Fit(1000, 1000);
    EXPECT_NEAR(square.ToField({218.75f, 0}).x, 0.0f, 1e-3f);
    // The scale is 562.5 / 1080 = 0.5208, so (500 - 218.75) / 0.5208 gives 540, the middle of the
    // field.
    EXPECT_NEAR(square.ToField({500, 500}).x, 540.0f, 1e-3f);
    EXPECT_NEAR(square.ToField({500, 500}).y, 960.0f, 1e-3f);
    // Points are not clamped to the field: x = 100 maps to about -228, so a press in the bar
    // cannot land on something at the field's edge.
    EXPECT_LT(square.ToField({100, 500}).x, 0.0f) << "a point in the bar stays outside the field";
}

// The frame reaches past the field on to the screen's edges, up to the most the backdrops cover,
// and the field keeps out of the safe-area insets.
TEST(LetterboxTest, TheFrameReachesTheEdgesOfPhonesFromNineSixteenToNineTwentyOne) {
    struct Case {
        const char* what;
        float w, h;
        // Given as left, top, right, bottom; the notch case below has 47 at the top and 34 at the
        // bottom.
        engine::Insets safe;
        float fieldY, fieldH;
        bool barsAboveAndBelow;  // the screen is taller than the most the frame covers
    };
    // About 693.33. Every case below is 390 wide and at least this tall, so the width sets the
    // scale and only the vertical placement changes.
    const float phone = 390.0f * 16 / 9;  // the field's height on a 390-wide phone
    // The field is centred in the height left between the insets. With the notch that height is
    // 900 - 47 - 34 = 819, so the field starts at 47 + (819 - 693.33) / 2, about 109.8. Without
    // insets, 844 gives (844 - 693.33) / 2, about 75.3.
    const Case cases[] = {
        {"9:16", 390, phone, {}, 0, phone, false},
        {"390x844", 390, 844, {}, (844 - phone) / 2, phone, false},
        {"9:21", 390, 910, {}, (910 - phone) / 2, phone, false},
        {"390x900, notch and home bar",
         390,
         900,
         {0, 47, 0, 34},
         47 + (819 - phone) / 2,
         phone,
         false},
        {"9:32", 390, 1386, {}, (1386 - phone) / 2, phone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Letterbox box = engine::Letterbox::Fit(c.w, c.h, c.safe);
        EXPECT_NEAR(box.x, 0.0f, 1e-3f);
        EXPECT_NEAR(box.width, 390.0f, 1e-3f);
        EXPECT_NEAR(box.y, c.fieldY, 1e-2f);
        EXPECT_NEAR(box.height, c.fieldH, 1e-2f);
        // Only the field has to keep clear of the insets; the margins checked below may run
        // underneath them.
        EXPECT_GE(box.y, c.safe.top);
        EXPECT_LE(box.y + box.height, c.h - c.safe.bottom + 1e-3f);
        EXPECT_NEAR(box.margin.left, 0.0f, 1e-3f);
        EXPECT_NEAR(box.margin.right, 0.0f, 1e-3f);
        // The margins reach outwards from the field in window units, so these are the edges of the
        // whole frame; 0 and the window's height mean that no bar is left.
        const float top = box.y - box.margin.top;
        const float bottom = box.y + box.height + box.margin.bottom;
        if (c.barsAboveAndBelow) {
            // The limit is in field units and Scale turns it into window units. On the 1386-tall
            // screen the margin stops at that limit, so the frame's top edge lies below the
            // screen's.
            EXPECT_NEAR(box.margin.top, engine::Letterbox::kMaxMarginY * box.Scale(), 1e-2f);
            EXPECT_GT(top, 1.0f);
        } else {
            EXPECT_NEAR(top, 0.0f, 1e-2f) << "a bar above";
            EXPECT_NEAR(bottom, c.h, 1e-2f) << "a bar below";
        }
    }
    // A landscape desktop window keeps bars beside the field, past a narrow reach.
    const engine::Letterbox wide = engine::Letterbox::Fit(1280, 800);
    EXPECT_NEAR(wide.height, 800.0f, 1e-3f);
    // The field is 450 wide here, which leaves 415 on either side; the margin covers only its
    // limit of that and the rest stays a bar.
    EXPECT_NEAR(wide.margin.left, engine::Letterbox::kMaxMarginX * wide.Scale(), 1e-3f);
    EXPECT_NEAR(wide.margin.top, 0.0f, 1e-3f);
    // Insets that leave no room are not believed.
    const engine::Letterbox odd = engine::Letterbox::Fit(390, 844, {0, 500, 0, 400});
    // The insets add up to 900 on a window 844 tall, so they are ignored and the field is centred
    // as if there were none.
    EXPECT_NEAR(odd.y, (844 - phone) / 2, 1e-2f);
}

TEST(LetterboxTest, AWindowOpensAsLargeAsTheDisplayAllowsInItsShape) {
    struct Case {
        engine::Vec2 usable;
        engine::Vec2 want;
    };
    // Sizes are rounded to whole pixels and keep the asked shape. The 800-pixel screen allows a
    // height of 760, and 760 * 540 / 960 = 427.5 becomes 428. The 400-wide one gives 400 * 960 /
    // 540 = 711.1, so 711.
    const Case cases[] = {
        {{1920, 1080}, {540, 960}},  // fits: as asked
        {{1280, 800}, {428, 760}},   // an 800-pixel screen: shrunk to its height less a frame
        {{400, 1400}, {400, 711}},   // a narrow one: to its width
        {{0, 0}, {1, 1}},            // nothing known: still a window
    };
    for (const Case& c : cases) {
        const engine::Vec2 got = engine::WindowSizeFor({540, 960}, c.usable);
        EXPECT_EQ(got.x, c.want.x) << c.usable.x << "x" << c.usable.y;
        EXPECT_EQ(got.y, c.want.y) << c.usable.x << "x" << c.usable.y;
    }
}

TEST(CameraTest, ConvertsBetweenScreenAndWorld) {
    engine::Log::SetStderr(false);
    engine::EngineConfig config;
    config.prefDir = enginetest::TempDir("camera");
    engine::Engine eng(config);
    // No camera: world is the field with y up.
    EXPECT_EQ(engine::ScreenToWorld(eng, {100, 1820, 0}), (engine::Vec3{100, 100, 0}));
    engine::GameObject& o = eng.CreateObject("Other camera");
    o.GetTransform().SetPosition({0, 0, -10});
    // The size is half the height of the view: 960 world units cover the field's 1920, so one
    // field unit is half a world unit.
    o.AddComponent<engine::Camera>()->orthographicSize = 480.0f;  // twice the zoom, at the origin
    engine::GameObject& main = eng.CreateObject("Main Camera");
    main.tag = "MainCamera";
    main.GetTransform().SetPosition({540, 960, -10});
    auto* mainCamera = main.AddComponent<engine::Camera>();
    // The untagged camera was created first, so this shows that the tag decides and not the order
    // of creation.
    EXPECT_EQ(engine::Camera::Main(eng), mainCamera) << "the tagged camera wins";
    EXPECT_EQ(engine::ScreenToWorld(eng, {540, 0, 0}), (engine::Vec3{540, 1920, 0}));
    // An inactive camera does not count, so Main falls back to the other one even without the tag.
    main.SetActive(false);
    ASSERT_NE(engine::Camera::Main(eng), nullptr);
    // Measured from the field's centre (540, 960): (640 - 540) / 2 = 50 across and (960 - 860) / 2
    // = 50 up. The next check goes the other way and shows that z passes through unchanged.
    EXPECT_EQ(engine::ScreenToWorld(eng, {640, 860, 0}), (engine::Vec3{50, 50, 0}));
    EXPECT_EQ(engine::WorldToScreen(eng, {50, 50, 3}), (engine::Vec3{640, 860, 3}));
    std::filesystem::remove_all(config.prefDir);
}

// Runs the real platform against the engine of the base fixture. A test pushes events with the
// helpers below and calls Step to have them delivered.
class SdlPlatformTest : public EngineTest {
protected:
    // driver_ is initialised before the body runs, so the dummy video driver is already chosen
    // when the platform starts SDL.
    SdlPlatformTest() : driver_("SDL_VIDEODRIVER", "dummy") {
        engine::WindowOptions options;
        options.assetsDir = prefDir;
        options.offscreen = true;
        options.width = 270;  // a quarter of the field: window point * 4 = field unit
        options.height = 480;
        platform = engine::CreateSdlPlatform(options);
        std::string error;
        // Not fatal, because GoogleTest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(platform->Start(*eng, &error)) << error;
    }
    // Members are destroyed in reverse order, driver_ before platform. The explicit reset takes
    // the platform down first, while the driver setting and the base fixture's engine are both
    // still there.
    ~SdlPlatformTest() override { platform.reset(); }

    // Keeps the order of a real run: events first, so that the frame after them sees them. The
    // frame is played even when polling reports the end of the run, and that report is what is
    // returned.
    bool Step() {
        const bool open = platform->PollEvents(*eng);
        eng->Frame(platform->FrameTime(*eng));
        platform->EndFrame(*eng);
        return open;
    }
    // SDL_PushEvent copies the event and returns 1 when it was queued, 0 when a filter dropped it.
    // The assertion leaves only this helper, so the calling test goes on after a failure.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, and motion and button events lay out their fields differently, so
        // each kind has to fill its own member.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
        }
        Push(e);
    }
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        // Finger positions are fractions of the window from 0 to 1, not window points as for the
        // mouse.
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // A press by default; a repeat other than 0 marks the event as the system's auto-repeat of a
    // key that is already down.
    static void Key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        Push(e);
    }
    static void Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        Push(e);
    }

    std::unique_ptr<engine::Platform> platform;

private:
    rendertest::ScopedEnv driver_;
};

TEST_F(SdlPlatformTest, TheLeftMouseButtonIsFingerZeroInFieldCoordinates) {
    engine::Input& in = eng->GetInput();
    Mouse(SDL_MOUSEMOTION, 10, 20);
    Step();
    EXPECT_EQ(in.PointerPosition(), (engine::Vec2{40, 80})) << "motion moves the pointer";
    EXPECT_EQ(in.TouchCount(), 0) << "but touches nothing";

    // At four field units to the window point, (135, 240) is the centre of the field, (540, 960).
    Mouse(SDL_MOUSEBUTTONDOWN, 135, 240);
    Step();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).fingerId, 0);
    EXPECT_EQ(in.GetTouch(0).position, (engine::Vec2{540, 960}));
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);

    Mouse(SDL_MOUSEMOTION, 200, 240);
    // SDL also reports touches as mouse events under this id. Were it not ignored, one finger
    // would count twice, and here the touch would jump to (40, 40).
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);  // made from a touch: ignored
    Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).position, (engine::Vec2{800, 960}));

    Mouse(SDL_MOUSEBUTTONUP, 200, 240);
    Step();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    // Ended lasts for one frame; the next step, without any event, drops the touch.
    Step();
    EXPECT_EQ(in.TouchCount(), 0);
}

TEST_F(SdlPlatformTest, TouchesGetSmallFingerIdsAndNormalisedPositions) {
    engine::Input& in = eng->GetInput();
    // SDL's finger ids can be any number, so the platform hands out small ones of its own in order
    // of arrival: 7001 becomes 0 and 9002 becomes 1.
    Finger(SDL_FINGERDOWN, 7001, 0.5f, 0.25f);
    Step();
    Finger(SDL_FINGERDOWN, 9002, 0.25f, 0.75f);
    Finger(SDL_FINGERMOTION, 7001, 0.5f, 0.5f);
    Step();
    ASSERT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).fingerId, 0);
    EXPECT_EQ(in.GetTouch(0).position, (engine::Vec2{540, 960}));
    EXPECT_EQ(in.GetTouch(1).fingerId, 1);
    // 0.25 * 1080 = 270 and 0.75 * 1920 = 1440.
    EXPECT_EQ(in.GetTouch(1).position, (engine::Vec2{270, 1440}));
    Finger(SDL_FINGERUP, 7001, 0.5f, 0.5f);
    Step();
    // The first step reports the finger as ended; after this one its touch is gone and only the
    // second finger is left.
    Step();
    Finger(SDL_FINGERDOWN, 5003, 0.0f, 0.0f);  // takes the freed id 0 again
    Step();
    ASSERT_EQ(in.TouchCount(), 2);
    // Touches are listed by age, not by id: the finger still down comes first with id 1, and the
    // new one follows with the reused 0.
    EXPECT_EQ(in.GetTouch(0).fingerId, 1);
    EXPECT_EQ(in.GetTouch(1).fingerId, 0);
    EXPECT_EQ(in.GetTouch(1).position, (engine::Vec2{0, 0}));
}

TEST_F(SdlPlatformTest, KeysGoToTheFocusedFieldEscapeIsBackAndQuitEndsTheRun) {
    auto* field = eng->CreateObject("Email").AddComponent<engine::InputField>();
    field->size = {600, 100};
    // Typed text goes to the focused field, so this has to come before the events.
    field->Focus();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The accented letter takes two bytes in UTF-8. SDL_strlcpy keeps to the event's fixed buffer
    // and ends the text with a zero.
    SDL_strlcpy(text.text.text, "h\xc3\xa9!", sizeof(text.text.text));
    Push(text);
    // Queued in the same step as the text and handled after it, so it removes the exclamation mark
    // just typed.
    Key(SDLK_BACKSPACE);
    Step();
    EXPECT_EQ(field->text, "h\xc3\xa9");
    EXPECT_FALSE(eng->GetInput().BackPressed());

    Key(SDLK_ESCAPE);
    Step();
    EXPECT_TRUE(eng->GetInput().BackPressed());
    // Escape does not end the run: the platform still reports that it is open.
    EXPECT_TRUE(Step());
    EXPECT_FALSE(eng->GetInput().BackPressed()) << "back belongs to one frame";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // A close request makes PollEvents return false, and Step passes that on.
    EXPECT_FALSE(Step());
}

TEST_F(SdlPlatformTest, KeysReachInputAndEnterPressesTheSelectedButton) {
    engine::Input& in = eng->GetInput();
    Key(SDLK_LEFT);
    Key(SDLK_KP_2);
    Step();
    EXPECT_TRUE(in.KeyPressed(engine::Key::Left));
    EXPECT_TRUE(in.KeyHeld(engine::Key::Num2)) << "the keypad's digits count too";
    Key(SDLK_LEFT, SDL_KEYDOWN, 1);  // the system's auto-repeat
    Step();
    // An auto-repeat is not a new press, so an action tied to KeyPressed does not fire again while
    // the key is held.
    EXPECT_FALSE(in.KeyPressed(engine::Key::Left));
    EXPECT_TRUE(in.KeyRepeated(engine::Key::Left));
    Key(SDLK_LEFT, SDL_KEYUP);
    Step();
    EXPECT_FALSE(in.KeyHeld(engine::Key::Left));

    engine::GameObject& o = eng->CreateObject("Play");
    o.GetTransform().SetPosition({540, 960, 0});
    o.AddComponent<engine::Image>()->size = {300, 100};
    int clicks = 0;
    o.AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
    // Tab selects the only button there is. It gets a step of its own so that the selection is in
    // place before Enter arrives.
    Key(SDLK_TAB);
    Key(SDLK_TAB, SDL_KEYUP);
    Step();
    Key(SDLK_RETURN);
    Step();
    EXPECT_EQ(clicks, 1);
}

// Losing focus or being minimised sets the engine away (and lets go of held keys) until the
// window is back.
TEST_F(SdlPlatformTest, FocusLostOrMinimisedIsAwayUntilBack) {
    engine::Input& in = eng->GetInput();
    Key(SDLK_RIGHT);
    Step();
    ASSERT_TRUE(in.KeyHeld(engine::Key::Right));
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_TRUE(eng->Away());
    // No key-up event was pushed: losing focus alone has to let go of the key, since its release
    // would go to another window.
    EXPECT_FALSE(in.KeyHeld(engine::Key::Right)) << "no key stays held while the player is gone";
    Window(SDL_WINDOWEVENT_MINIMIZED);
    // Focus and minimising are tracked apart, and both have to be over. Focus is back here, but
    // the window is still minimised, so the engine stays away until the restore.
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Step();
    EXPECT_TRUE(eng->Away()) << "focused but still minimised";
    Window(SDL_WINDOWEVENT_RESTORED);
    Step();
    EXPECT_FALSE(eng->Away());
}

// A gamepad plugged in while the game runs is opened and read; pulled out, what it held ends.
TEST_F(SdlPlatformTest, AGamepadPluggedInWhileRunningIsReadAndLetGoWhenPulledOut) {
    engine::Input& in = eng->GetInput();
    // SDL's virtual joystick stands in for the hardware. The call returns a device index, or a
    // negative number on failure.
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    Step();
    // SDL finds a joystick by instance id only once it has been opened. The test never opens it,
    // so a pointer here means that the platform did during the step above.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr) << "the platform opened the new pad";
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767), 0);
    // Setting a virtual button or axis only stores the value; the update turns it into the state
    // and events that the next step reads.
    SDL_JoystickUpdate();
    Step();
    EXPECT_TRUE(in.PadPressed(engine::PadButton::A));
    // 32767 is the largest value an SDL axis can have and maps to exactly 1.
    EXPECT_FLOAT_EQ(in.PadAxisValue(engine::PadAxis::LeftX), 1.0f);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Step();
    Step();
    // The button was never released and the axis never centred; pulling the pad out has to end
    // both.
    EXPECT_FALSE(in.PadHeld(engine::PadButton::A));
    EXPECT_EQ(in.PadAxisValue(engine::PadAxis::LeftX), 0.0f);
}

// A window (not an offscreen frame) asked for 540 x 960 on SDL's dummy display of 1024 x 768
// opens as tall as that display allows, in the field's shape.
TEST(SdlWindowTest, AWindowTallerThanTheDisplayOpensToFitIt) {
    engine::Log::SetStderr(false);
    rendertest::ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    rendertest::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    engine::EngineConfig config;
    config.prefDir = enginetest::TempDir("window");
    engine::Engine eng(config);
    // Only the assets folder is set, so this opens a real window of the default size and not an
    // offscreen frame as in the fixture.
    engine::WindowOptions options;
    options.assetsDir = config.prefDir;
    std::unique_ptr<engine::Platform> platform = engine::CreateSdlPlatform(options);
    std::string error;
    ASSERT_TRUE(platform->Start(eng, &error)) << error;
    (void)platform->PollEvents(eng);
    eng.Frame(platform->FrameTime(eng));
    platform->EndFrame(eng);
    const std::string shot = config.prefDir + "/window.png";
    // The screenshot has the size of what was drawn, which is how the test learns the size the
    // window opened with.
    ASSERT_TRUE(platform->Screenshot(eng, shot, &error)) << error;
    std::vector<std::uint8_t> rgba;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(rendertest::LoadPng(shot, rgba, w, h));
    EXPECT_EQ(h, 728) << "768 less room for the window's frame";
    // 728 * 540 / 960 = 409.5, rounded to 410.
    EXPECT_EQ(w, 410);
    // Taken down by hand so that the platform is gone before its assets folder is deleted and
    // while the engine still exists.
    platform.reset();
    std::filesystem::remove_all(config.prefDir);
}

}  // namespace
