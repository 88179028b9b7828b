// Every label a player can read on the game's screens, captions of buttons included, stands
// out from what the generated art draws behind it by a contrast ratio of at least 4.5:1 (the
// WCAG ratio of relative luminances); so do the input fields' texts and placeholders.
//
// Each screen is played headless and drawn; the game says where each label is and in which
// colour, and the picture says what lies behind it: the median luminance of the border of the
// label's rectangle, which the glyphs leave mostly free. Labels under a panel (dimmed behind its
// backdrop) are not read there, so they are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenRun.h"
#include "base/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace screens {
namespace {

constexpr double kLeastContrast = 4.5;

double Channel(double v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(double r, double g, double b) {
    return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b);
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Label {
    std::string object;
    std::string text;
    engine::Color colour;
    engine::UiRect rect;  // field units, y up
};

bool IsAncestorOrSelf(const engine::GameObject* maybe, const engine::GameObject* of) {
    for (const engine::GameObject* o = of; o != nullptr; o = o->GetTransform().Parent()) {
        if (o == maybe) {
            return true;
        }
    }
    return false;
}

// Whether nothing covers a control: the front-most control at its centre, if any, is the
// control's own object, button, card or panel.
bool Uncovered(engine::Engine& e, const engine::UiControl& c) {
    const engine::UiRect r = c.Rect();
    const auto hits = e.GetUi().HitTest({r.centre.x, engine::kFieldHeight - r.centre.y});
    return hits.empty() || IsAncestorOrSelf(hits.front().object, &c.GetGameObject());
}

bool Blank(const std::string& text) {
    return text.find_first_not_of(" \n") == std::string::npos;
}

// The labels drawn in the last frame that nothing covers; an input field counts as a label
// with its text, or its placeholder while empty (which names the field).
std::vector<Label> ReadableLabels(engine::Engine& e) {
    std::vector<Label> out;
    for (engine::Text* t : e.FindObjectsOfType<engine::Text>()) {
        if (t->Enabled() && t->CanvasVisible() && t->color.a > 0.0f && !Blank(t->text) &&
            Uncovered(e, *t)) {
            out.push_back({t->GetGameObject().name, t->text, t->color, t->Rect()});
        }
    }
    for (engine::InputField* f : e.FindObjectsOfType<engine::InputField>()) {
        const bool empty = f->text.empty();
        const std::string& shown = empty ? f->placeholder : f->text;
        if (f->Enabled() && f->CanvasVisible() && !Blank(shown) && Uncovered(e, *f)) {
            out.push_back({f->GetGameObject().name, shown,
                           empty ? f->placeholderColor : f->textColor, f->Rect()});
        }
    }
    return out;
}

struct Seen {
    double contrast = 0.0;
    int inkPixels = 0;  // pixels drawn in (about) the label's own colour
};

// The picture is the field at half size.
Seen Measure(const Picture& p, const Label& label) {
    const int x0 =
        std::clamp(static_cast<int>((label.rect.centre.x - label.rect.half.x) / 2), 0, p.width - 1);
    const int x1 =
        std::clamp(static_cast<int>((label.rect.centre.x + label.rect.half.x) / 2), 0, p.width - 1);
    const int y0 = std::clamp(
        static_cast<int>((engine::kFieldHeight - label.rect.centre.y - label.rect.half.y) / 2), 0,
        p.height - 1);
    const int y1 = std::clamp(
        static_cast<int>((engine::kFieldHeight - label.rect.centre.y + label.rect.half.y) / 2), 0,
        p.height - 1);
    struct Pixel {
        double luminance;
        Rgba colour;
    };
    std::vector<Pixel> border;
    auto add = [&](int x, int y) {
        const Rgba& c = p.At(std::clamp(x, x0, x1), std::clamp(y, y0, y1));
        border.push_back({Luminance(c.r, c.g, c.b), c});
    };
    for (int x = x0; x <= x1; ++x) {
        for (const int y : {y0, y0 + 1, y1 - 1, y1}) {
            add(x, y);
        }
    }
    for (int y = y0; y <= y1; ++y) {
        for (const int x : {x0, x0 + 1, x1 - 1, x1}) {
            add(x, y);
        }
    }
    auto middle = border.begin() + static_cast<std::ptrdiff_t>(border.size() / 2);
    std::nth_element(border.begin(), middle, border.end(),
                     [](const Pixel& a, const Pixel& b) { return a.luminance < b.luminance; });
    const Rgba behind = middle->colour;
    // A label that is not fully opaque shows a mix with what lies behind it.
    const double a = label.colour.a;
    const double r = 255.0 * label.colour.r * a + behind.r * (1.0 - a);
    const double g = 255.0 * label.colour.g * a + behind.g * (1.0 - a);
    const double b = 255.0 * label.colour.b * a + behind.b * (1.0 - a);
    Seen seen;
    seen.contrast = Contrast(Luminance(r, g, b), middle->luminance);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Rgba& c = p.At(x, y);
            seen.inkPixels +=
                std::abs(c.r - r) + std::abs(c.g - g) + std::abs(c.b - b) < 60 ? 1 : 0;
        }
    }
    return seen;
}

std::string SignUpTab() {
    return "2 click Account Button\n3 click SignUp Tab Button\n";
}

TEST(TextContrastTest, EveryReadableLabelStandsOutFromTheArtBehindIt) {
    const std::vector<Moment> screens = {
        {"menu", "", "", 30, {}},
        {"modes", "", "2 click Play Button\n", 30, {}},
        {"credits", "", "2 click Credits Button\n", 30, {}},
        {"tools", "", "2 click Credits Button\n4 click Test Tools Button\n", 30, {"--developer"}},
        {"settings", "", "2 click Settings Button\n", 30, {}},
        {"login", "", "2 click Account Button\n", 30, {}},
        {"signup", "", SignUpTab(), 30, {}},
        {"leaderboard", "", "2 click Leaderboard Button\n", 60, {}},
        {"endless", "TestScene", "", 30, {}},
        {"pizza", "TestScene 1", "", 30, {}},
        {"braai", "TestScene 2", "", 30, {}},
        {"pause", "TestScene", "3 click PauseBtn\n", 40, {}},
        {"end", "TestScene", DropScript(280), 30000, {}},
        {"pause settings",
         "TestScene",
         "3 click PauseBtn\n40 click Pause Settings Button\n",
         70,
         {}},
    };
    const base::TempDir temp("contrast");
    int checked = 0;
    for (const Moment& screen : screens) {
        SCOPED_TRACE(screen.name);
        std::vector<Label> labels;
        std::string error;
        const Picture picture = Shoot(screen, temp.Path().string(), &error, nullptr,
                                      [&labels](engine::Engine& e) { labels = ReadableLabels(e); });
        ASSERT_EQ(error, "");
        ASSERT_FALSE(labels.empty()) << "no label found in the last frame";
        for (const Label& label : labels) {
            const Seen seen = Measure(picture, label);
            if (seen.inkPixels < 4) {
                continue;  // not drawn in its own colour this frame (fading in or out)
            }
            ++checked;
            EXPECT_GE(seen.contrast, kLeastContrast)
                << "\"" << label.object << "\" (\"" << label.text << "\") has a contrast of "
                << seen.contrast << ":1 with what lies behind it";
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace screens
