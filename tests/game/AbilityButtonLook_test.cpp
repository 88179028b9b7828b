// How the ability buttons read: greyed while charging, in colour with a glow once full, and a
// one-line tip on each ability's first press in a run.
#include "AbilityFixture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"

using gametest::AbilityTest;

namespace {

class AbilityButtonLookTest : public AbilityTest {
protected:
    std::string IconOf(const std::string& button) {
        return Get<engine::Image>(button + " Icon")->sprite;
    }
    float GlowOf(const std::string& button) { return Get<engine::Image>(button)->color.a; }
    // The tip label's text while it shows, else empty.
    std::string Tip() {
        auto* text = Get<engine::Text>("Ability Tip");
        return text != nullptr ? text->text : std::string();
    }
};

TEST_F(AbilityButtonLookTest, ChargingButtonsAreGreyAndAFullOneGlowsInColour) {
    struct Case {
        const char* button;
        const char* icon;
        float* charge;
        float max;
    };
    const Case cases[] = {{"TNTButton", "icon_tnt", &bomb->currentTntScore, 600.0f},
                          {"RandomButton", "icon_random", &random->currentRandomScore, 350.0f},
                          {"UpgradeButton", "icon_upgrade", &special->currentUpgradeScore, 400.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        *c.charge = c.max - 10.0f;
        Frames(1);
        EXPECT_EQ(IconOf(c.button), std::string(c.icon) + "_grey");
        EXPECT_EQ(GlowOf(c.button), 0.0f);
        *c.charge = c.max;
        Frames(1);
        EXPECT_EQ(IconOf(c.button), c.icon);
        EXPECT_EQ(GlowOf(c.button), 1.0f);
    }
}

TEST_F(AbilityButtonLookTest, TheFirstPressOfEachAbilityInARunExplainsIt) {
    EXPECT_EQ(Tip(), "") << "hidden until a press";
    Press("RandomButton");  // not full: the press does nothing else, but still explains
    Frames(1);
    EXPECT_EQ(Tip(), "Shuffle: clears up to four random foods at once.");
    Frames(200);  // a few seconds of real time
    EXPECT_EQ(Tip(), "");
    Press("RandomButton");
    Frames(1);
    EXPECT_EQ(Tip(), "") << "once per run";
    // A full bomb press fires and explains; the ability works as before.
    bomb->currentTntScore = 600.0f;
    Frames(1);
    Press("TNTButton");
    EXPECT_EQ(bomb->currentTntScore, 0.0f);
    Frames(1);
    // The bomb joins the queue behind the held food, and the tip says so.
    EXPECT_EQ(drop->foodList[1], Template("Bomb"));
    EXPECT_EQ(Tip(),
              "Bomb: it comes after the food you hold. Drop it on the pile to blast up to four "
              "foods.");
    // A new game of the same run remembers what it has explained.
    (void)eng->LoadScene("TestScene");
    Frames(2);
    Press("TNTButton");
    Frames(1);
    EXPECT_EQ(Tip(), "");
}

// Regression: the tip sat over the bottom of the box, on the foods there, in 11.6 CSS px text.
// Each tip now lies clear of the box and of the dropper's path, and reads at 12 CSS px or more
// on a phone 390 CSS px wide.
TEST_F(AbilityButtonLookTest, TheTipsCoverNoFoodAndReadOnAPhone) {
    constexpr float kPhoneCssWidth = 390.0f;
    constexpr float kReadableCssPx = 12.0f;
    auto* container = Get<engine::SpriteRenderer>("Container");
    ASSERT_NE(container, nullptr);
    const engine::Vec3 c = container->GetTransform().Position();
    const engine::Vec2 half = container->size * 0.5f;
    // Foods are in the box, or on their way down from the dropper.
    const float foodsTop = drop->GetTransform().Position().y + 100.0f;
    for (const char* button : {"TNTButton", "RandomButton", "UpgradeButton"}) {
        SCOPED_TRACE(button);
        TearDown();  // a new run: each tip shows once per run
        SetUp();
        Press(button);
        Frames(1);
        auto* box = Get<engine::Image>("Ability Tip Box");
        auto* text = Get<engine::Text>("Ability Tip");
        ASSERT_TRUE(box && text) << "the tip shows";
        const engine::Vec3 at = box->GetTransform().Position();
        const bool apart =
            at.y + box->size.y / 2 < c.y - half.y || at.y - box->size.y / 2 > foodsTop ||
            at.x + box->size.x / 2 < c.x - half.x || at.x - box->size.x / 2 > c.x + half.x;
        EXPECT_TRUE(apart) << "the tip box overlaps the box or the drop path";
        EXPECT_GE(text->fontSize * kPhoneCssWidth / engine::kFieldWidth, kReadableCssPx);
    }
}

}  // namespace
