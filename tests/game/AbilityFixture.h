// The endless play scene with its three abilities at hand, and helpers to place foods and items,
// fill a charge by real merges, press a button and wait game time.
#pragma once

#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/abilities/RandomAbility.h"
#include "game/abilities/SpecialFoodUpgrade.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/loss/Bounds.h"

namespace gametest {

inline constexpr float kFloorTop = 380.0f;
inline constexpr float kMidX = 540.0f;

class AbilityTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Load("TestScene");
        Frames(2);
        drop = Get<grubtide::FoodDrop>("Capsule");
        bounds = Get<grubtide::Bounds>("Bounds");
        bomb = Get<grubtide::Bomb_Controller>("BombManager");
        random = Get<grubtide::RandomAbility>("RandomAbility");
        special = Get<grubtide::SpecialFoodUpgrade>("SpecialUpgradeManager");
        score = Get<grubtide::Score>("ScoreHeading");
        ASSERT_TRUE(drop && bounds && bomb && random && special && score);
    }

    engine::TemplateRef Template(const std::string& name) const {
        return engine::TemplateRef{eng->GetContent()->FindTemplate(name)};
    }
    static float RadiusOf(const engine::GameObject* food) {
        return food->GetComponent<engine::CircleCollider2D>()->Radius();
    }
    // A copy of a template resting on the floor at x (its bottom just above the floor).
    engine::GameObject* OnFloor(const std::string& templ, float x) {
        engine::GameObject* f = Spawn(templ, x, 0);
        f->GetTransform().SetPosition({x, kFloorTop + RadiusOf(f) + 1, 0});
        return f;
    }
    // An item copy held still where it is put: no physics of its own, so no contacts.
    engine::GameObject* Held(const std::string& templ, float x, float y) {
        engine::GameObject* o = Spawn(templ, x, y);
        o->GetComponent<engine::Rigidbody2D>()->SetSimulated(false);
        return o;
    }
    // Merges touching pairs of tier-1 foods above the container until the charge reaches
    // target; every general merge adds 10 to each charge. Then lets the pile settle until no
    // merge has happened for two seconds, so no later merge adds charge. False if it never got
    // there.
    bool FillByMerges(const float& charge, float target) {
        for (int i = 0; i < 200 && charge < target; ++i) {
            Spawn("Food 1", kMidX - 24, 1000);
            Spawn("Food 1", kMidX + 23, 1000);
            Frames(8);  // they merge, and the new food falls clear of the next pair
        }
        int lastScore = score->score;
        for (int quiet = 0, i = 0; quiet < 120 && i < 1200; ++i) {
            Frames(1);
            quiet = score->score == lastScore ? quiet + 1 : 0;
            lastScore = score->score;
        }
        return charge >= target;
    }
    // Runs frames for at least this much game time.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0) + 1); }
    void Press(std::string_view buttonName) {
        auto* button = Get<engine::Button>(buttonName);
        ASSERT_NE(button, nullptr) << buttonName;
        EXPECT_TRUE(button->Click());
    }
    [[nodiscard]] bool InputOpen() const { return drop->canDrop && bounds->canClick; }
    [[nodiscard]] bool InputClosed() const { return !drop->canDrop && !bounds->canClick; }

    grubtide::FoodDrop* drop = nullptr;
    grubtide::Bounds* bounds = nullptr;
    grubtide::Bomb_Controller* bomb = nullptr;
    grubtide::RandomAbility* random = nullptr;
    grubtide::SpecialFoodUpgrade* special = nullptr;
    grubtide::Score* score = nullptr;
};

}  // namespace gametest
