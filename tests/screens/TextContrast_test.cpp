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

#include "Readable.h"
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

TEST(TextContrastTest, EveryReadableLabelStandsOutFromTheArtBehindIt) {
    std::vector<PlayerScreen> screens = PlayerScreens();
    screens.push_back(
        {{"tools", "", "2 click Credits Button\n4 click Test Tools Button\n", 30, {"--developer"}},
         std::nullopt});
    const base::TempDir temp("contrast");
    int checked = 0;
    for (const PlayerScreen& screen : screens) {
        SCOPED_TRACE(screen.moment.name);
        std::vector<Label> labels;
        std::string error;
        const Picture picture =
            ShootScreen(screen, temp.Path().string(), &error,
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
