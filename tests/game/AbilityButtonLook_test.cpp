// How the ability buttons read: greyed while charging, in colour with a glow once full, and a
// one-line tip on each ability's first press in a run.
#include "AbilityFixture.h"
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
    EXPECT_EQ(Tip(), "Shuffle: clears four random foods");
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
    EXPECT_EQ(Tip(), "Bomb: your next drop blasts nearby food");
    // A new game of the same run remembers what it has explained.
    (void)eng->LoadScene("TestScene");
    Frames(2);
    Press("TNTButton");
    Frames(1);
    EXPECT_EQ(Tip(), "");
}

}  // namespace
