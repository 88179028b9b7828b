// Texts the game writes at run time (a player's name, a message) stay in their places at phone
// size: a long one draws smaller or is cut, and never runs over a button beside it, the edge of
// its card or the next field.
//
// Regression: a 40-character name ran under "Log out" and off the account card, the sign-in
// line of the leaderboard ran past both edges of its card, the menu's account button wrote its
// caption over its own rim, and "This e-mail already has an account. Log in instead." crossed
// the card's edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenRun.h"
#include "base/TempDir.h"

namespace screens {
namespace {

// 40 characters, the most a name may have, and wide ones.
constexpr const char* kLongName = "Wolfeschlegelsteinhausenbergerdorff WWXX";
constexpr const char* kLongEmail = "wolfeschlegelsteinhausenbergerdorff@example.com";

// Signs up, logs out (the forms are there only then) and logs in from the menu's account
// panel (the login closes the panel), by frame 10.
std::string SignedIn(const std::string& email, const std::string& name) {
    return "2 click Account Button\n3 click SignUp Tab Button\n"
           "4 text Email Input = " +
           email + "\n4 text Username Input = " + name +
           "\n4 text Password Input = correct horse\n4 text CPassword Input = correct horse\n"
           "5 click SignUp Button\n7 click LogOut Button\n8 click Login Tab Button\n"
           "9 text Email Login Input = " +
           email + "\n9 text Password Login Input = correct horse\n10 click Login Button\n";
}

// A rectangle of the 540 x 960 picture, in pixels, ends included.
struct Area {
    const char* what;
    int x0, y0, x1, y1;
};

// Pixels of `area` that differ between the two pictures by more than a faint shade.
int Differing(const Picture& a, const Picture& b, const Area& area) {
    int n = 0;
    for (int y = area.y0; y <= area.y1; ++y) {
        for (int x = area.x0; x <= area.x1; ++x) {
            const Rgba& p = a.At(x, y);
            const Rgba& q = b.At(x, y);
            n += std::abs(p.r - q.r) > 16 || std::abs(p.g - q.g) > 16 || std::abs(p.b - q.b) > 16;
        }
    }
    return n;
}

TEST(RunTimeTextsTest, LongNamesAndMessagesStayInTheirPlaces) {
    const base::TempDir temp("texts");
    const std::string work = temp.Path().string();
    // The panels' cards are 860 wide (x 55..485); what lies beside them is the dimmed menu.
    const Area leftOfCard{"left of the card", 0, 160, 52, 800};
    const Area rightOfCard{"right of the card", 488, 160, 539, 800};
    const std::string open = "12 click Account Button\n";
    const std::string board =
        "12 click Credits Button\n13 click Test Tools Button\n"
        "14 click Post Score Button\n15 click Close Test Button\n"
        "16 click Leaderboard Button\n";
    const std::string dup = SignedIn("ann@example.com", "Ann") +
                            "12 click Account Button\n13 click LogOut Button\n"
                            "14 click SignUp Tab Button\n15 text Email Input = ann@example.com\n"
                            "15 text Username Input = Ann\n"
                            "15 text Password Input = correct horse\n"
                            "15 text CPassword Input = correct horse\n";
    const struct Case {
        const char* what;
        std::string shortScript;  // the same screen with a short text
        std::string longScript;
        int frames;
        std::vector<Area> unchanged;
    } cases[] = {
        {"the account panel with a long name",
         SignedIn("ann@example.com", "Ann") + open,
         SignedIn(kLongEmail, kLongName) + open,
         16,
         {{"Log out", 170, 210, 370, 260}, leftOfCard, rightOfCard}},
        {"the leaderboard with a long name",
         SignedIn("ann@example.com", "Ann") + board,
         SignedIn(kLongEmail, kLongName) + board,
         32,
         {{"the score column", 400, 262, 462, 298}, leftOfCard, rightOfCard}},
        {"the menu's account button with a long name",
         SignedIn("ann@example.com", "Ann"),
         SignedIn(kLongEmail, kLongName),
         14,
         {{"the button's left rim", 66, 396, 76, 434},
          {"the button's right rim", 464, 396, 474, 434}}},
        {"a long error under the e-mail field",
         dup,
         dup + "16 click SignUp Button\n",
         20,
         {{"between the field and the card's edge", 472, 252, 482, 296}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::string id = std::to_string(n++);
        // The leaderboard's scores are posted from the developer tools.
        const std::vector<std::string> tools = {"--developer"};
        const Picture shortText =
            Shoot({"short" + id, "", c.shortScript, c.frames, tools}, work, &error);
        ASSERT_EQ(error, "");
        const Picture longText =
            Shoot({"long" + id, "", c.longScript, c.frames, tools}, work, &error);
        ASSERT_EQ(error, "");
        ASSERT_GT(Compare(shortText, longText, 16).differing, 0) << "the long text shows";
        for (const Area& area : c.unchanged) {
            EXPECT_EQ(Differing(shortText, longText, area), 0) << area.what;
        }
    }
}

}  // namespace
}  // namespace screens
