// Drawing: a fixture scene's screenshot checked pixel by pixel, fill amounts, and the same
// scene run headless and offscreen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "EngineFixture.h"
#include "RenderFixture.h"
#include "Sanitizers.h"
#include "engine/anim/AnimClip.h"
#include "engine/anim/Animator.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"

using rendertest::Rgba;

namespace {

// The frame is a quarter of the field: world (x, y) lands on pixel (x / 4, (1920 - y) / 4).
constexpr int kW = 270;
constexpr int kH = 480;

// The pixels of one screenshot as read back from its PNG. At passes width along as the row length,
// so rgba, width and height have to come from the same LoadPng call.
struct Frame {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    [[nodiscard]] Rgba At(int x, int y) const { return rendertest::PixelAt(rgba, width, x, y); }
};

// Frames are opaque: every pixel has alpha 255 whatever was blended into it.
::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance = 8) {
    // The tolerance leaves room for rounding in the blend: alpha 0.5 over black gives 127.5, which
    // may come out as 127 or 128 where the tables say 128. Alpha gets no such room, and want.a is
    // not looked at.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && got.a == 255) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ") want ("
           << want.r << ", " << want.g << ", " << want.b << ", 255)";
}

// Gives a test a temporary assets folder with the fixture sprites in it. The platform stays null
// until StartOffscreen, so a test calls that before RunFrame or Shot.
class RenderTest : public enginetest::EngineTest {
protected:
    RenderTest() {
        assets = enginetest::TempDir("assets");
        rendertest::WriteFixtureSprites(assets);
    }
    ~RenderTest() override {
        platform.reset();  // before the engine it draws for
        // The folder goes after the platform, so no live platform has its assets deleted under it.
        std::filesystem::remove_all(assets);
    }
    // The size is in pixels, by default the quarter-size frame that kPixelCases is written for. A
    // failed ASSERT_TRUE returns from this helper and not from the test that called it.
    void StartOffscreen(int width = kW, int height = kH) {
        engine::WindowOptions options;
        options.assetsDir = assets;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        platform = engine::CreateSdlPlatform(options);
        std::string error;
        ASSERT_TRUE(platform->Start(*eng, &error)) << error;
    }
    // One turn of the main loop in the order the platform needs: events first, so input and pushed
    // SDL events count for this frame, then the engine's step, then EndFrame. PollEvents must
    // return true, meaning that nothing asked to quit.
    void RunFrame() {
        ASSERT_TRUE(platform->PollEvents(*eng));
        eng->Frame(platform->FrameTime(*eng));
        platform->EndFrame(*eng);
    }
    // Takes the picture through a PNG on disk, so the file writing is tested too. Each call reuses
    // the same path. It returns a value, and gtest's ASSERT macros need a void function, hence
    // EXPECT here: after a failure the caller still gets a Frame, possibly an empty one.
    Frame Shot() {
        Frame f;
        const std::string path = prefDir + "/shot.png";
        std::string error;
        EXPECT_TRUE(platform->Screenshot(*eng, path, &error)) << error;
        EXPECT_TRUE(rendertest::LoadPng(path, f.rgba, f.width, f.height)) << path;
        return f;
    }

    std::string assets;
    std::unique_ptr<engine::Platform> platform;
};

// One scene with one thing to look at per case; the table below names a pixel of each.
void BuildFixture(engine::Engine& eng) {
    using rendertest::AddImage;
    using rendertest::AddSprite;
    rendertest::AddFieldCamera(eng);
    AddSprite(eng, "Red", "red", {200, 1600}, {200, 200});
    AddSprite(eng, "Half white", "white", {800, 1600}, {200, 200}).color.a = 0.5f;
    // Red spans x 100..300 and this one 200..400, and order 1 puts it on top. Pixel 68 (world 272)
    // therefore shows blue blended over red, and pixel 88 (world 352) blue over the bare
    // background.
    AddSprite(eng, "Half blue", "blue", {300, 1600}, {200, 200}, 1).color.a = 0.5f;
    // The red square spans x 390..690 and the green one 440..640. Pixel 166 is world 664, past the
    // green edge but still on red.
    AddSprite(eng, "Big red", "red", {540, 1000}, {300, 300}, 1);
    AddSprite(eng, "Small green", "green", {540, 1000}, {200, 200}, 2);
    // Turned by 45 degrees, the square reaches 141 units from its centre along the axes, about 35
    // pixels, where it reached 25 before. The tip then covers pixel (135, 322), 33 above the
    // centre, while (157, 333), 22 across and 22 up, falls outside.
    AddSprite(eng, "Turned", "white", {540, 500}, {200, 200}).GetTransform().SetRotation(45.0f);
    AddSprite(eng, "Hidden", "red", {900, 1000}, {200, 200}).GetGameObject().SetActive(false);
    // Order 100 is far above the other sprites, yet the image on the next line must still cover
    // it: sorting orders of sprites do not lift them over the UI. The sprite is 300 wide and the
    // image 100, so red shows around the white.
    AddSprite(eng, "Under the UI", "red", {900, 1300}, {300, 300}, 100);
    AddImage(eng, "Over the sprites", "white", {900, 1300}, {100, 100});
    AddSprite(eng, "Missing", "no_such_picture", {150, 1000}, {100, 100});
    // A plain (pictureless) half-transparent image over the red sprite: it must blend.
    auto& veil = AddImage(eng, "Veil", "", {200, 1530}, {200, 60});
    // The veil covers y 1500..1560, the lowest strip of the red sprite. Pixel row 98 (world 1528)
    // is in it, while row 80 (world 1600) is clear of it and must stay pure red.
    veil.color = {0.0f, 0.0f, 1.0f, 0.5f};
    auto& line = *eng.CreateObject("Aim line").AddComponent<engine::LineRenderer>();
    line.points = {{100, 300, 0}, {980, 300, 0}};
    // 40 units are 10 pixels. Centred on y 300, which is row 405, the line covers rows 400 to 410,
    // so row 398 must be black.
    line.width = 40.0f;
    line.color = {1.0f, 1.0f, 0.0f, 1.0f};
    // Child sprites move and scale with their parent.
    engine::GameObject& parent = eng.CreateObject("Parent");
    parent.GetTransform().SetPosition({200, 700, 0});
    parent.GetTransform().SetLocalScale({2, 2, 1});
    // Under a parent scaled by 2, the 50-unit child is drawn 100 wide and its local x of 25 counts
    // as 50. It spans x 200..300, pixels 50 to 75, so column 50 is green and column 76 black.
    auto& child = AddSprite(eng, "Child", "green", {0, 0}, {50, 50});
    child.GetGameObject().GetTransform().SetParent(&parent, false);
    child.GetGameObject().GetTransform().SetLocalPosition({25, 0, 0});
    // A turned body whose label stays level.
    auto& rolling = AddSprite(eng, "Rolling", "red", {800, 700}, {200, 200});
    // The white picture stays level on a body that turns. Pixel (222, 282) is about 88 units right
    // and 92 up from the centre: inside a level square of half-width 100, outside the turned one.
    // Pixel (232, 305) is 128 units to the right, where only the red tip reaches.
    rolling.uprightSprite = "white";
    rolling.GetTransform().SetRotation(45.0f);
}

// One expected pixel, in coordinates of a kW x kH frame. The what text names the case in a failure
// message.
struct PixelCase {
    const char* what;
    int x;
    int y;
    Rgba want;
};

// Shared by ScreenshotTest and the draw-to-window test, both of which build their scene with
// BuildFixture. Moving an object there means working out its pixels here again, by the mapping
// given at kW.
const PixelCase kPixelCases[] = {
    {"sprite colour", 40, 80, {255, 0, 0}},
    {"alpha 0.5 over the black background", 200, 80, {128, 128, 128}},
    {"alpha 0.5 blue over red", 68, 80, {128, 0, 128}},
    {"alpha 0.5 blue over black", 88, 80, {0, 0, 128}},
    {"higher sortingOrder on top", 135, 230, {0, 255, 0}},
    {"lower sortingOrder shows around it", 166, 230, {255, 0, 0}},
    {"rotated square: centre", 135, 355, {255, 255, 255}},
    {"rotated square: former corner is empty", 157, 333, {0, 0, 0}},
    {"rotated square: tip beyond the old edge", 135, 322, {255, 255, 255}},
    {"inactive object not drawn", 225, 230, {0, 0, 0}},
    {"UI draws over every sprite", 225, 155, {255, 255, 255}},
    {"sprite under the UI around it", 225, 125, {255, 0, 0}},
    {"missing picture shows magenta", 37, 230, {255, 0, 255}},
    {"plain image at alpha 0.5 blends over the sprite", 40, 98, {128, 0, 128}},
    {"line colour", 135, 405, {255, 255, 0}},
    {"line width: outside it", 135, 398, {0, 0, 0}},
    {"child at parent * local (200 + 2*25, 700)", 62, 305, {0, 255, 0}},
    {"child scaled by its parent: 100 wide", 50, 305, {0, 255, 0}},
    {"beyond the scaled child", 76, 305, {0, 0, 0}},
    {"upright picture keeps its corners level", 222, 282, {255, 255, 255}},
    {"under it the body turns: its tip shows", 232, 305, {255, 0, 0}},
};

// The parameter is the value given to SDL_VIDEODRIVER for the run.
class ScreenshotTest : public RenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenshotTest, FixtureSceneShowsEachThingWhereAndHowItShould) {
    // Each video set-up CI may meet: SDL's dummy and offscreen drivers, and none at all.
    [[maybe_unused]] const testsupport::IgnoreDriverLeaks driverLeaks;
    // SDL reads this variable when its video part starts, so it has to be set before
    // StartOffscreen.
    rendertest::ScopedEnv driver("SDL_VIDEODRIVER", GetParam());
    BuildFixture(*eng);
    // Capturing begins before the platform starts, so a warning given while pictures load is
    // caught whether it comes at start or at the first draw.
    engine::LogCapture log;
    StartOffscreen();
    RunFrame();
    // The second frame draws the missing picture again, which is what makes the count of one
    // warning below mean something.
    RunFrame();
    const Frame f = Shot();
    // A wrong size ends the test here, before the table's coordinates are used on a frame they do
    // not fit.
    ASSERT_EQ(f.width, kW);
    ASSERT_EQ(f.height, kH);
    for (const PixelCase& c : kPixelCases) {
        EXPECT_TRUE(Near(f.At(c.x, c.y), c.want)) << c.what << " at " << c.x << "," << c.y;
    }
    // One warning over two frames, naming the picture and the file (SDL_image's reason between).
    const std::string head =
        "Sprite \"no_such_picture\" is missing (" + assets + "/sprites/no_such_picture.png): ";
    const std::string tail = "; drawing a placeholder";
    int warnings = 0;
    for (const engine::LogLine& line : log.Lines()) {
        if (line.text.find("no_such_picture") != std::string::npos) {
            ++warnings;
            EXPECT_EQ(line.level, engine::LogLevel::Warning);
            // rfind with position 0 can match only at the start of the text, so this asks whether
            // the line begins with head. The reason in between is left unchecked because its
            // wording belongs to SDL_image.
            EXPECT_EQ(line.text.rfind(head, 0), 0u) << line.text;
            EXPECT_TRUE(line.text.ends_with(tail)) << line.text;
        }
    }
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(log.Texts());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ScreenshotTest,
                         ::testing::Values("dummy", "offscreen", "no-such-driver"),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the dashes go: "no-such-driver" becomes "nosuchdriver".
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// Drawn straight into a wider window (the browser's way), the field's box shows the same
// picture as the frame image, black bars beside it, and there is no frame to read back.
TEST_F(RenderTest, DrawnToTheWindowTheFieldBoxShowsTheSamePicture) {
    constexpr int kBar = 65;
    SDL_Surface* window =
        SDL_CreateRGBSurfaceWithFormat(0, kW + 2 * kBar, kH, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(window, nullptr);
    // The fill colour is neither black nor a colour in the table. A bar the renderer failed to
    // paint would keep it and fail the checks on the bars below.
    SDL_FillRect(window, nullptr, SDL_MapRGBA(window->format, 9, 99, 199, 255));  // stale
    // The software renderer draws into the surface's own memory, so the surface has to outlive it.
    // That sets the order of the two calls at the end of the test.
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(window);
    ASSERT_NE(sdl, nullptr);
    BuildFixture(*eng);
    {
        // The inner block ends this Renderer's life before SDL_DestroyRenderer frees the SDL
        // renderer it was built on.
        engine::Renderer renderer(sdl, assets);
        renderer.DrawToWindow(true);
        renderer.SetFieldSize(kW, kH);
        renderer.SetFieldOrigin(kBar, 0);
        eng->SetRenderBackend(&renderer);
        eng->Frame(1.0 / 60);
        eng->Frame(1.0 / 60);
        // The engine holds a plain pointer to the backend. Taking it back here keeps the engine
        // from being left with the address of a renderer that ends with this block.
        eng->SetRenderBackend(nullptr);
        std::vector<std::uint8_t> pixels(static_cast<size_t>(window->w) * window->h * 4);
        ASSERT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                       window->w * 4),
                  0);
        const auto at = [&](int x, int y) { return rendertest::PixelAt(pixels, window->w, x, y); };
        for (const PixelCase& c : kPixelCases) {
            // The same table serves here with each x moved right by the left bar: column 40 of the
            // frame is column 105 of the 400-wide window.
            EXPECT_TRUE(Near(at(c.x + kBar, c.y), c.want)) << c.what << " at " << c.x << "," << c.y;
        }
        for (const int y : {0, kH / 2, kH - 1}) {
            EXPECT_TRUE(Near(at(0, y), {0, 0, 0})) << "left bar";
            EXPECT_TRUE(Near(at(kW + 2 * kBar - 1, y), {0, 0, 0})) << "right bar";
        }
        // Drawing straight to the window leaves no frame image, and the three ways of asking for
        // one must agree: HasFrame is false, the texture is null and ReadPixels fails with a
        // reason.
        EXPECT_FALSE(renderer.HasFrame());
        EXPECT_EQ(renderer.FieldTexture(), nullptr);
        std::vector<std::uint8_t> rgba;
        int w = 0;
        int h = 0;
        std::string error;
        EXPECT_FALSE(renderer.ReadPixels(rgba, w, h, &error));
        EXPECT_EQ(error, "frames are drawn straight into the window, which keeps none");
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(window);
}

TEST_F(RenderTest, AfterADeviceResetPicturesLoadAgainAndDrawTheSame) {
    rendertest::AddFieldCamera(*eng);
    rendertest::AddSprite(*eng, "Red", "red", {540, 960}, {400, 400});
    StartOffscreen();
    RunFrame();
    // Drawing once first means the picture has been loaded before the reset, so the check after it
    // tests a reload and not a first load.
    ASSERT_TRUE(Near(Shot().At(135, 240), {255, 0, 0}));
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    // SDL_PushEvent returns 1 when the event was queued. It waits there until PollEvents in the
    // next RunFrame, which comes before the drawing, so the very next frame must already be right.
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {255, 0, 0}));
}

// A screen taller than the field (a phone past 9:16) shows the world above and below it, and a
// sprite pinned to the top edge goes up with the edge, while the field's own pixels stay put.
TEST_F(RenderTest, ATallerScreenShowsTheWorldPastTheFieldAndPinsEdgeSpritesToIt) {
    rendertest::AddFieldCamera(*eng);
    // This sprite covers world y -120..0. With the field starting at row 40, those are rows 520 to
    // 550, and the pixel checked at row 540 is world y -80.
    rendertest::AddSprite(*eng, "Below the field", "red", {540, -60}, {1080, 120});
    rendertest::AddSprite(*eng, "Field top", "blue", {270, 1900}, {540, 40});
    // In the world this sprite covers rows 40 to 50, level with the blue one. Pinned to the top
    // edge it rises by the 160 units above the field to rows 0 to 10, so row 5 is green and row 45
    // in its column is black.
    rendertest::AddSprite(*eng, "Bunting", "green", {810, 1900}, {540, 40}).screenEdge = "top";
    // 270 x 560: the field 270 x 480 in the middle, 40 pixels (160 units) above and below.
    StartOffscreen(270, 560);
    RunFrame();
    const Frame f = Shot();
    ASSERT_EQ(f.width, 270);
    ASSERT_EQ(f.height, 560);
    struct Case {
        const char* what;
        int x, y;
        Rgba want;
    } const cases[] = {
        {"the world below the field", 135, 540, {255, 0, 0}},
        {"the field starts 40 pixels down", 67, 45, {0, 0, 255}},
        {"above the field, nothing there", 67, 20, {0, 0, 0}},
        {"the pinned sprite at the screen's top", 202, 5, {0, 255, 0}},
        {"not where the world has it", 202, 45, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(f.At(c.x, c.y), c.want)) << c.what << " at " << c.x << "," << c.y;
    }
}

// A picture drawn at half its size or smaller comes from its half-size drawing (sprites/half/)
// where there is one, still at its full size; larger, and without a half drawing, the full one.
TEST_F(RenderTest, AFrameOfHalfTheFieldOrLessDrawsTheHalfSizePictures) {
    std::filesystem::create_directories(assets + "/sprites/half");
    ASSERT_TRUE(rendertest::WriteSolidPng(assets, "tile", 200, 200, {255, 0, 0, 255}));
    // The half drawing is green where the full one is red, so the colour on screen tells which
    // file was used.
    ASSERT_TRUE(rendertest::WriteSolidPng(assets, "half/tile", 100, 100, {0, 255, 0, 255}));
    rendertest::AddFieldCamera(*eng);
    rendertest::AddSprite(*eng, "Tile", "tile", {540, 960}, {0, 0});    // the picture's own size
    rendertest::AddSprite(*eng, "Red", "red", {200, 200}, {100, 100});  // no half drawing
    struct Case {
        int width;
        int height;
        Rgba want;
    } const cases[] = {
        {270, 480, {0, 255, 0}},   {540, 960, {0, 255, 0}}, {600, 1067, {255, 0, 0}},
        {1080, 1920, {255, 0, 0}}, {270, 480, {0, 255, 0}},  // and back again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Assigning the new platform directly would create it while the old one is still alive.
        // The reset keeps the two apart.
        platform.reset();
        engine::WindowOptions options;
        options.assetsDir = assets;
        options.offscreen = true;
        options.width = c.width;
        options.height = c.height;
        platform = engine::CreateSdlPlatform(options);
        std::string error;
        ASSERT_TRUE(platform->Start(*eng, &error)) << error;
        RunFrame();
        const Frame f = Shot();
        const float px = static_cast<float>(c.width) / engine::kFieldWidth;
        const int cx = c.width / 2;
        const int cy = c.height / 2;
        // These two offsets check the drawn size as well as the colour. At width 270 a unit is
        // 0.25 pixels, so inside is 22 and outside 28, around an edge at 25. Had the size come
        // from the 100-pixel half drawing, the edge would be at 12 and the inside pixel black.
        const int inside = static_cast<int>(90.0f * px);  // the picture is 200 units wide
        const int outside = static_cast<int>(110.0f * px) + 1;
        EXPECT_TRUE(Near(f.At(cx, cy), c.want));
        EXPECT_TRUE(Near(f.At(cx + inside, cy - inside), c.want));
        EXPECT_TRUE(Near(f.At(cx - outside, cy), {0, 0, 0}));
        // The red sprite has no half drawing, so it must come out red at each size, small frames
        // included. The y is counted from the bottom because world y runs up and rows run down.
        EXPECT_TRUE(
            Near(f.At(static_cast<int>(200.0f * px), c.height - static_cast<int>(200.0f * px)),
                 {255, 0, 0}));
    }
}

// Starting the platform is not enough to have a picture. The failure must give its reason and
// leave no file behind.
TEST_F(RenderTest, ScreenshotBeforeAnyFrameFailsWithAMessage) {
    StartOffscreen();
    std::string error;
    EXPECT_FALSE(platform->Screenshot(*eng, prefDir + "/none.png", &error));
    EXPECT_EQ(error, "no frame has been drawn yet");
    EXPECT_FALSE(std::filesystem::exists(prefDir + "/none.png"));
}

// A 400 x 400 image in the middle of the field covers pixels 85..185 x 190..290.
struct FillCase {
    const char* method;
    // What the number means depends on the method, as the cases show. Horizontal fills from the
    // left at 0 and the right at 1, Vertical from the bottom at 0 and the top at 1. Radial360
    // starts at the bottom at 0, the right at 1 and the top at 2.
    int origin;
    bool clockwise;
    float amount;
    std::vector<std::pair<int, int>> filled;
    std::vector<std::pair<int, int>> empty;
};

TEST_F(RenderTest, FillAmountDrawsOnlyTheFilledShare) {
    // The image is 100 pixels wide, so Horizontal 0.25 from the left fills columns 85 to 110: 105
    // is green, 115 black. Radial360 from the top, clockwise by a quarter, fills just the upper
    // right, where (160, 215) lies. "None" ignores its amount of 0.1, and 1.5 fills the image no
    // differently from 1.
    const FillCase cases[] = {
        {"None", 0, true, 0.1f, {{90, 195}, {180, 285}}, {{80, 240}}},
        {"Horizontal", 0, true, 0.25f, {{95, 240}, {105, 200}}, {{115, 240}, {170, 240}}},
        {"Horizontal", 1, true, 0.25f, {{175, 240}}, {{155, 240}, {100, 240}}},
        {"Vertical", 0, true, 0.5f, {{135, 270}, {100, 285}}, {{135, 235}, {135, 210}}},
        {"Vertical", 1, true, 0.5f, {{135, 210}}, {{135, 245}, {135, 270}}},
        {"Radial360", 2, true, 0.25f, {{160, 215}}, {{110, 215}, {160, 265}, {110, 265}}},
        {"Radial360", 0, true, 0.5f, {{110, 240}, {110, 200}}, {{160, 240}, {160, 200}}},
        {"Radial360", 0, false, 0.5f, {{160, 240}}, {{110, 240}}},
        {"Radial360", 1, true, 0.75f, {{160, 265}, {110, 265}, {110, 215}}, {{160, 215}}},
        {"Horizontal", 0, true, 0.0f, {}, {{90, 240}, {135, 240}}},
        {"Vertical", 0, true, 1.5f, {{135, 195}, {135, 285}}, {}},
    };
    rendertest::AddFieldCamera(*eng);
    auto& img = rendertest::AddImage(*eng, "Bar", "green", {540, 960}, {400, 400});
    StartOffscreen();
    for (const FillCase& c : cases) {
        // One image serves all cases, so each case sets all four fields and inherits nothing from
        // the one before.
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.fillAmount = c.amount;
        RunFrame();
        const Frame f = Shot();
        const std::string what = std::string(c.method) + " origin " + std::to_string(c.origin) +
                                 (c.clockwise ? " cw " : " ccw ") + std::to_string(c.amount);
        for (auto [x, y] : c.filled) {
            EXPECT_TRUE(Near(f.At(x, y), {0, 255, 0})) << what << ": filled at " << x << "," << y;
        }
        for (auto [x, y] : c.empty) {
            EXPECT_TRUE(Near(f.At(x, y), {0, 0, 0})) << what << ": empty at " << x << "," << y;
        }
    }
}

TEST_F(RenderTest, ButtonLookFollowsInteractableAndThePressingFinger) {
    rendertest::AddFieldCamera(*eng);
    auto& img = rendertest::AddImage(*eng, "Play", "white", {540, 960}, {400, 400});
    auto* button = img.GetGameObject().AddComponent<engine::Button>();
    // The image is white, so the button's tint appears on screen unchanged: 0.5 gives 128.
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1.0f};
    button->disabledColor = {1.0f, 0.0f, 0.0f, 1.0f};
    StartOffscreen();
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {255, 255, 255})) << "normal";
    // The middle of the field has the same y counted from the top or the bottom, so the press
    // lands on the button in either system.
    eng->GetInput().PointerDown(0, {540, 960});
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {128, 128, 128})) << "held";
    // The image spans 340..740 both ways, so (100, 100) is off it. The finger is still down, and
    // the look must return to normal without a release.
    eng->GetInput().PointerMove(0, {100, 100});
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {255, 255, 255})) << "finger slid off";
    eng->GetInput().PointerUp(0);
    // This frame lets the button take in the release before it is disabled, so the last check sees
    // the disabled look with no press in progress.
    RunFrame();
    button->interactable = false;
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {255, 0, 0})) << "not interactable";
}

// The lit (text) pixels of a frame: their columns and rows.
struct Ink {
    // The bounds start inside out, so the first lit pixel sets all four. A frame without text
    // keeps x1 at -1. The ends are inclusive.
    int x0 = 1 << 30;
    int x1 = -1;
    int y0 = 1 << 30;
    int y1 = -1;
};
Ink InkOf(const Frame& f) {
    Ink ink;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // Text is white on black, so red alone tells how bright a pixel is. Smoothed edge
            // pixels at half brightness or less do not count as ink.
            if (f.At(x, y).r > 128) {
                ink = {std::min(ink.x0, x), std::max(ink.x1, x), std::min(ink.y0, y),
                       std::max(ink.y1, y)};
            }
        }
    }
    return ink;
}

// A 400 x 120 label in the middle of the field covers pixels 85..185 x 225..255. With bestFit
// a one-line text that is too wide draws smaller, down to its minimum, then cut with an
// ellipsis: it never leaves its rectangle. One that fits draws as it would without.
TEST_F(RenderTest, ABestFitLabelKeepsItsTextInsideItsRectangle) {
    rendertest::AddFieldCamera(*eng);
    engine::GameObject& o = eng->CreateObject("Name");
    o.GetTransform().SetPosition({540, 960, 0});
    auto* label = o.AddComponent<engine::Text>();
    label->size = {400, 120};
    label->fontSize = 80;  // 20 px
    label->color = {1, 1, 1, 1};
    label->alignment = "MiddleLeft";
    StartOffscreen();
    const auto draw = [&](const std::string& text, bool bestFit, float minFontSize) {
        label->text = text;
        label->bestFit = bestFit;
        label->minFontSize = minFontSize;
        RunFrame();
        return InkOf(Shot());
    };
    // The plain text is the yardstick: its right edge and height are compared with the fitted draw
    // here and with the longer texts further down.
    const Ink plain = draw("Grubtide", false, 0);
    const Ink fitted = draw("Grubtide", true, 40);
    EXPECT_EQ(fitted.x1, plain.x1) << "a text that fits keeps its size";
    EXPECT_EQ(fitted.y1 - fitted.y0, plain.y1 - plain.y0);
    // The rectangle ends at column 185, so ink past 200 shows that a long text really does run out
    // of it when bestFit is off. Without this the cases below could pass for no reason.
    EXPECT_GT(draw("Grubtide Grubtide Grubtide", false, 0).x1, 200) << "too wide unfitted";

    struct Case {
        const char* what;
        const char* text;
        float minFontSize;
        bool smaller;  // drawn smaller than its font size
    };
    const Case cases[] = {
        {"shrinks to fit", "Grubtide Grubtide", 40, true},
        {"shrinks to the minimum, then cut", "Wolfeschlegelsteinhausenbergerdorff Senior", 40,
         true},
        {"no minimum: cut at its own size", "Wolfeschlegelsteinhausenbergerdorff Senior", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ink ink = draw(c.text, true, c.minFontSize);
        // One pixel of slack on each side of 85..185 allows for smoothed glyph edges.
        EXPECT_GE(ink.x0, 84);
        EXPECT_LE(ink.x1, 186);
        EXPECT_GT(ink.x1, 150) << "it uses its width";
        // Height stands in for font size. A text that was cut but not shrunk is as tall as the
        // plain one or taller, so the comparison must come out false for the case without a
        // minimum.
        EXPECT_EQ(ink.y1 - ink.y0 < plain.y1 - plain.y0, c.smaller);
    }
}

TEST_F(RenderTest, FadeAndFlashOfAnAnimatorReachTheChildren) {
    rendertest::AddFieldCamera(*eng);
    engine::GameObject& panel = eng->CreateObject("Panel");
    auto* fade = panel.AddComponent<engine::AnimClip>();
    fade->name = "Dim";
    fade->kind = "fade";
    // Equal from and to values hold the effect steady for the whole clip, so the picture does not
    // depend on how much time the frame took.
    fade->from = 0.5f;
    fade->to = 0.5f;
    auto* flash = panel.AddComponent<engine::AnimClip>();
    // Both clips have the same name, so a single Play("Dim") must run the two together: the flash
    // turns white to blue and the fade halves its alpha, giving (0, 0, 128) over black.
    flash->name = "Dim";
    flash->kind = "flash";
    flash->from = 1.0f;
    flash->to = 1.0f;
    flash->color = {0.0f, 0.0f, 1.0f, 1.0f};
    auto* animator = panel.AddComponent<engine::Animator>();
    auto& child = rendertest::AddSprite(*eng, "Child", "white", {540, 960}, {400, 400});
    child.GetGameObject().GetTransform().SetParent(&panel);
    StartOffscreen();
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {255, 255, 255}));
    animator->Play("Dim");
    RunFrame();
    EXPECT_TRUE(Near(Shot().At(135, 240), {0, 0, 128})) << "blue at half alpha over black";
}

// Moves a sprite a little each frame and counts clicks: the state a run leaves behind.
class Mover : public engine::Component {
public:
    // The step is per frame and not per second, so the end position depends on the number of
    // frames alone, whatever time the platform reports.
    void OnFrame() override {
        auto p = GetTransform().Position();
        GetTransform().SetPosition({p.x + 5.0f, p.y, p.z});
    }
};

// The two runs are compared with ==, so names, order and floats must match exactly, with no
// tolerance.
struct RunResult {
    std::vector<std::tuple<std::string, float, float, float>> objects;
    int clicks = 0;
};

// A null platform means a headless run: nothing is started or drawn and the time step is a fixed
// 1/60 s. The scene and the input are the same either way.
RunResult BuildAndRun(engine::Engine& eng, engine::Platform* platform) {
    rendertest::AddFieldCamera(eng);
    auto& s = rendertest::AddSprite(eng, "Runner", "red", {100, 1000}, {100, 100});
    s.GetGameObject().AddComponent<Mover>();
    auto& panel = rendertest::AddImage(eng, "Pause Panel", "white", {540, 400}, {300, 200});
    auto* slide = panel.GetGameObject().AddComponent<engine::AnimClip>();
    slide->name = "In";
    slide->kind = "slide";
    // At 1/60 s a frame the slide takes 15 frames. The click comes at frame 5, so the panel is at
    // rest well before the 40 frames are over.
    slide->duration = 0.25f;
    slide->offsetFrom = {0, -300, 0};
    auto* animator = panel.GetGameObject().AddComponent<engine::Animator>();
    animator->parameters = {"IsPaused"};
    animator->whenTrue = {"In"};
    auto& buttonImage = rendertest::AddImage(eng, "PauseBtn", "blue", {900, 1800}, {120, 120});
    auto* button = buttonImage.GetGameObject().AddComponent<engine::Button>();
    RunResult result;
    button->onClick.AddListener([&result, animator] {
        ++result.clicks;
        animator->SetBool("IsPaused", true);
    });
    std::string error;
    if (platform != nullptr && !platform->Start(eng, &error)) {
        // The function returns a value, which rules out ASSERT, so it records the failure and
        // returns a result with no objects.
        ADD_FAILURE() << error;
        return result;
    }
    for (int frame = 0; frame < 40; ++frame) {
        if (frame == 3) {
            // Screen y runs down from the top: the button at world y 1800 is at 1920 - 1800 = 120.
            // The finger stays down for frames 3 and 4 and lifts before frame 5, which makes one
            // click.
            eng.GetInput().PointerDown(0, {900, 120});  // the button, in screen coordinates
        }
        if (frame == 5) {
            eng.GetInput().PointerUp(0);
        }
        if (platform != nullptr) {
            EXPECT_TRUE(platform->PollEvents(eng));
            eng.Frame(platform->FrameTime(eng));
            platform->EndFrame(eng);
        } else {
            eng.Frame(1.0 / 60.0);
        }
    }
    for (const auto& o : eng.Objects()) {
        const auto p = o->GetTransform().Position();
        result.objects.emplace_back(o->name, p.x, p.y, o->GetTransform().LocalScale().x);
    }
    return result;
}

TEST_F(RenderTest, TheSameSceneRunsHeadlessAndOffscreenToTheSameState) {
    const RunResult headless = BuildAndRun(*eng, nullptr);
    engine::EngineConfig config;
    config.prefDir = prefDir;
    // A second engine keeps the headless run's objects out of this one. It is declared before the
    // platform that draws for it, so it also outlives it.
    engine::Engine drawn(config);
    engine::WindowOptions options;
    options.assetsDir = assets;
    options.offscreen = true;
    options.width = kW;
    options.height = kH;
    auto offscreen = engine::CreateSdlPlatform(options);
    const RunResult windowed = BuildAndRun(drawn, offscreen.get());
    EXPECT_EQ(headless.clicks, 1);
    EXPECT_EQ(windowed.clicks, headless.clicks);
    EXPECT_EQ(windowed.objects, headless.objects);
    // And what was drawn is that state: the runner moved 40 * 5 units to x = 300.
    const std::string path = prefDir + "/run.png";
    std::string error;
    ASSERT_TRUE(offscreen->Screenshot(drawn, path, &error)) << error;
    Frame f;
    ASSERT_TRUE(rendertest::LoadPng(path, f.rgba, f.width, f.height));
    EXPECT_TRUE(Near(f.At(300 / 4, (1920 - 1000) / 4), {255, 0, 0}));
    // Pixel 20 is world x 80, inside the runner's starting span of 50..150. It is black now
    // because the runner has moved on to 250..350.
    EXPECT_TRUE(Near(f.At(100 / 4 - 5, (1920 - 1000) / 4), {0, 0, 0}));
    EXPECT_TRUE(Near(f.At(540 / 4, (1920 - 400) / 4), {255, 255, 255})) << "panel slid in";
    offscreen.reset();
}

}  // namespace
