#include "FoodArt.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "Shapes.h"
#include "TextArt.h"
#include "base/SeededRandom.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
// Every food is designed in a circle of this radius around the origin, y pointing down.
constexpr double kDesignRadius = 128.0;
constexpr double kBodyRadius = 120.5;
constexpr double kOutlineWidth = 7.0;

// One hue step per tier, chosen so that neighbours in the chain never look alike:
// red, orange, yellow, lime, green, sky, blue, violet, pink, brown, midnight.
constexpr std::array<std::uint32_t, kTierCount> kLadder = {
    0xDC2B3A, 0xFF7A1C, 0xFFDA2E, 0x9ED44A, 0x2BB673, 0x33B5E5,
    0x4A63E0, 0x9B4DE0, 0xF25CA8, 0xA0623A, 0x3B2F63,
};

const Rgb kInk = FromHex(0x2B1A14);
const Rgb kWhite = FromHex(0xFFFFFF);

Rgb FeatureColour(Rgb base) {
    return Luma(base) < 0.3 ? Lighten(base, 0.85) : kInk;
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_scale(cr, rx, ry);
    CirclePath(cr, 0.0, 0.0, 1.0);
    cairo_restore(cr);
}

void FillBody(cairo_t* cr, Rgb base, double highlight, double shade) {
    cairo_pattern_t* gradient =
        cairo_pattern_create_radial(-42.0, -50.0, 8.0, 0.0, 0.0, kBodyRadius);
    AddStop(gradient, 0.0, Lighten(base, highlight));
    AddStop(gradient, 0.5, base);
    AddStop(gradient, 1.0, Darken(base, shade));
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

void StrokeOutline(cairo_t* cr, Rgb colour) {
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    SetSource(cr, colour);
    cairo_set_line_width(cr, kOutlineWidth);
    cairo_stroke(cr);
}

void GlossHighlight(cairo_t* cr, double alpha) {
    Ellipse(cr, -60.0, -62.0, 26.0, 13.0, -0.75);
    SetSource(cr, kWhite, alpha);
    cairo_fill(cr);
    CirclePath(cr, -86.0, -30.0, 6.0);
    SetSource(cr, kWhite, alpha * 0.8);
    cairo_fill(cr);
}

// Eyes, cheeks and mouth. Expressions vary with the tier so neighbours differ even in grey.
void DrawFace(cairo_t* cr, int tier, Rgb base) {
    const Rgb feature = FeatureColour(base);
    const int eyes = (tier - 1) % 4;
    const int mouth = (tier - 1) % 3;
    constexpr double kEyeX = 38.0;
    constexpr double kEyeY = -34.0;

    // Cheeks.
    for (const double side : {-1.0, 1.0}) {
        Ellipse(cr, side * 66.0, -6.0, 15.0, 8.5, 0.0);
        SetSource(cr, FromHex(0xFF5C8A), 0.45);
        cairo_fill(cr);
    }

    auto openEye = [&](double x, double radius) {
        CirclePath(cr, x, kEyeY, radius);
        SetSource(cr, kWhite);
        cairo_fill_preserve(cr);
        SetSource(cr, kInk);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        CirclePath(cr, x + 2.0, kEyeY + 2.0, radius * 0.62);
        SetSource(cr, kInk);
        cairo_fill(cr);
        CirclePath(cr, x - 1.5, kEyeY - 2.5, radius * 0.24);
        SetSource(cr, kWhite);
        cairo_fill(cr);
    };
    auto happyEye = [&](double x) {
        cairo_new_path(cr);
        cairo_arc(cr, x, kEyeY + 6.0, 14.0, kPi * 1.15, kPi * 1.85);
        SetSource(cr, feature);
        cairo_set_line_width(cr, 7.0);
        cairo_stroke(cr);
    };

    switch (eyes) {
        case 0:
            openEye(-kEyeX, 15.0);
            openEye(kEyeX, 15.0);
            break;
        case 1:
            happyEye(-kEyeX);
            happyEye(kEyeX);
            break;
        case 2:
            openEye(-kEyeX, 19.0);
            openEye(kEyeX, 19.0);
            break;
        default:
            openEye(-kEyeX, 16.0);
            happyEye(kEyeX);
            break;
    }

    switch (mouth) {
        case 0:
            cairo_new_path(cr);
            cairo_arc(cr, 0.0, -14.0, 22.0, kPi * 0.18, kPi * 0.82);
            SetSource(cr, feature);
            cairo_set_line_width(cr, 6.5);
            cairo_stroke(cr);
            break;
        case 1: {
            cairo_new_path(cr);
            cairo_move_to(cr, -19.0, -6.0);
            cairo_line_to(cr, 19.0, -6.0);
            cairo_arc(cr, 0.0, -6.0, 19.0, 0.0, kPi);
            cairo_close_path(cr);
            SetSource(cr, FromHex(0x5A1A1E));
            cairo_fill_preserve(cr);
            cairo_save(cr);
            cairo_clip_preserve(cr);
            CirclePath(cr, 0.0, 14.0, 11.0);
            SetSource(cr, FromHex(0xFF7A8A));
            cairo_fill(cr);
            cairo_restore(cr);
            SetSource(cr, feature);
            cairo_set_line_width(cr, 4.0);
            cairo_stroke(cr);
            break;
        }
        default:
            cairo_new_path(cr);
            cairo_arc_negative(cr, -9.0, -8.0, 9.0, kPi, 0.0);
            cairo_arc_negative(cr, 9.0, -8.0, 9.0, kPi, 0.0);
            SetSource(cr, feature);
            cairo_set_line_width(cr, 6.0);
            cairo_stroke(cr);
            break;
    }
}

void DrawNumber(cairo_t* cr, int tier, Rgb base) {
    const std::string text = std::to_string(tier);
    const double size = text.size() > 1 ? 78.0 : 88.0;
    DrawOutlinedText(cr, text, 0.0, 60.0, size, kWhite, Darken(base, 0.65), 15.0);
}

// The top tier wears a crown.
void DrawCrown(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, -36.0, -88.0);
    cairo_line_to(cr, -40.0, -118.0);
    cairo_line_to(cr, -18.0, -102.0);
    cairo_line_to(cr, 0.0, -124.0);
    cairo_line_to(cr, 18.0, -102.0);
    cairo_line_to(cr, 40.0, -118.0);
    cairo_line_to(cr, 36.0, -88.0);
    cairo_close_path(cr);
    SetSource(cr, FromHex(0xFFC928));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x8A5A00));
    cairo_set_line_width(cr, 4.0);
    cairo_stroke(cr);
    for (const double x : {-18.0, 0.0, 18.0}) {
        CirclePath(cr, x, -95.0, 4.5);
        SetSource(cr, FromHex(0xE8423F));
        cairo_fill(cr);
    }
}

// Keeps decorations out of the middle, where the face and number sit.
bool InFaceArea(double x, double y) {
    return std::abs(x) < 84.0 && y > -62.0 && y < 104.0;
}

void DrawFruit(cairo_t* cr, int tier, Rgb base) {
    FillBody(cr, base, 0.38, 0.24);

    // Seeds or dimples, placed the same way on every run.
    base::SeededRandom random(0xF00D0000ULL + static_cast<std::uint64_t>(tier));
    const bool seeds = tier % 2 == 0;
    int placed = 0;
    for (int attempt = 0; attempt < 200 && placed < 12; ++attempt) {
        const double angle = random.Uniform(0.0, 2.0 * kPi);
        const double r = random.Uniform(40.0, 104.0);
        const double x = r * std::cos(angle);
        const double y = r * std::sin(angle);
        if (InFaceArea(x, y) || y < -88.0) {
            continue;
        }
        if (seeds) {
            Ellipse(cr, x, y, 3.2, 5.5, angle);
            SetSource(cr, Lighten(base, 0.65), 0.85);
        } else {
            CirclePath(cr, x, y, 3.5);
            SetSource(cr, Darken(base, 0.3), 0.45);
        }
        cairo_fill(cr);
        ++placed;
    }

    GlossHighlight(cr, 0.55);
    StrokeOutline(cr, Darken(base, 0.55));

    if (tier == kTierCount) {
        DrawCrown(cr);
        return;
    }
    // Stem and leaf.
    cairo_new_path(cr);
    cairo_move_to(cr, -2.0, -104.0);
    cairo_curve_to(cr, 0.0, -112.0, 2.0, -118.0, 8.0, -123.0);
    SetSource(cr, FromHex(0x5B3A22));
    cairo_set_line_width(cr, 10.0);
    cairo_stroke(cr);

    cairo_new_path(cr);
    cairo_move_to(cr, 4.0, -110.0);
    cairo_curve_to(cr, 16.0, -128.0, 40.0, -128.0, 52.0, -118.0);
    cairo_curve_to(cr, 40.0, -104.0, 18.0, -100.0, 4.0, -110.0);
    cairo_close_path(cr);
    SetSource(cr, FromHex(0x63C25A));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x2A6B28));
    cairo_set_line_width(cr, 4.0);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 10.0, -111.0);
    cairo_curve_to(cr, 22.0, -116.0, 34.0, -117.0, 46.0, -117.0);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void DrawPepperoni(cairo_t* cr, double x, double y) {
    CirclePath(cr, x, y, 15.0);
    SetSource(cr, FromHex(0xC8302C));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x7E1712));
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    for (const auto& [dx, dy] :
         {std::pair{-5.0, -4.0}, std::pair{5.0, 2.0}, std::pair{-2.0, 7.0}}) {
        CirclePath(cr, x + dx, y + dy, 2.2);
        SetSource(cr, FromHex(0xF07A5A));
        cairo_fill(cr);
    }
}

void DrawOlive(cairo_t* cr, double x, double y) {
    CirclePath(cr, x, y, 9.0);
    SetSource(cr, FromHex(0x262626));
    cairo_set_line_width(cr, 6.5);
    cairo_stroke(cr);
}

void DrawMushroom(cairo_t* cr, double x, double y, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    cairo_arc(cr, 0.0, 2.0, 14.0, kPi, 2.0 * kPi);
    cairo_line_to(cr, 5.0, 2.0);
    cairo_line_to(cr, 5.0, 13.0);
    cairo_line_to(cr, -5.0, 13.0);
    cairo_line_to(cr, -5.0, 2.0);
    cairo_close_path(cr);
    SetSource(cr, FromHex(0xF1E2C6));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x8C6A45));
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawBasil(cairo_t* cr, double x, double y, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    cairo_move_to(cr, -13.0, 0.0);
    cairo_curve_to(cr, -6.0, -10.0, 6.0, -10.0, 13.0, 0.0);
    cairo_curve_to(cr, 6.0, 10.0, -6.0, 10.0, -13.0, 0.0);
    cairo_close_path(cr);
    SetSource(cr, FromHex(0x3F9F48));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x1D5A24));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawPizza(cairo_t* cr, int tier, Rgb base) {
    // Crust.
    cairo_pattern_t* crust = cairo_pattern_create_radial(0.0, 0.0, 92.0, 0.0, 0.0, kBodyRadius);
    AddStop(crust, 0.0, FromHex(0xF6C274));
    AddStop(crust, 1.0, FromHex(0xC9813F));
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    cairo_set_source(cr, crust);
    cairo_fill(cr);
    cairo_pattern_destroy(crust);
    for (int i = 0; i < 18; ++i) {
        const double angle = 2.0 * kPi * i / 18.0 + 0.1 * tier;
        CirclePath(cr, 110.0 * std::cos(angle), 110.0 * std::sin(angle), 2.6);
        SetSource(cr, FromHex(0x9A5A26), 0.55);
        cairo_fill(cr);
    }

    // Sauce in the tier's colour with a melted edge.
    cairo_pattern_t* sauce = cairo_pattern_create_radial(-20.0, -30.0, 10.0, 0.0, 0.0, 104.0);
    AddStop(sauce, 0.0, Lighten(base, 0.18));
    AddStop(sauce, 0.55, base);
    AddStop(sauce, 1.0, Darken(base, 0.1));
    WavyCirclePath(cr, 0.0, 0.0, 99.0, 3.5, 11, 0.4 * tier);
    cairo_set_source(cr, sauce);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sauce);
    SetSource(cr, Darken(base, 0.3));
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);

    // Slice cuts, kept to the rim so the face stays clean.
    for (int i = 0; i < 6; ++i) {
        const double angle = kPi / 6.0 + kPi * i / 3.0;
        cairo_new_path(cr);
        cairo_move_to(cr, 70.0 * std::cos(angle), 70.0 * std::sin(angle));
        cairo_line_to(cr, 118.0 * std::cos(angle), 118.0 * std::sin(angle));
        SetSource(cr, Darken(base, 0.45), 0.5);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
    }

    // Toppings around the face; which goes where shifts with the tier.
    constexpr std::array<double, 6> kSlotDegrees = {-90.0, -40.0, -140.0, 5.0, 175.0, 40.0};
    for (std::size_t slot = 0; slot < kSlotDegrees.size(); ++slot) {
        const double angle = kSlotDegrees[slot] * kPi / 180.0;
        const double x = 82.0 * std::cos(angle);
        const double y = 82.0 * std::sin(angle);
        switch ((slot + static_cast<std::size_t>(tier)) % 4) {
            case 0:
                DrawPepperoni(cr, x, y);
                break;
            case 1:
                DrawOlive(cr, x, y);
                break;
            case 2:
                DrawMushroom(cr, x, y, angle + kPi / 2.0);
                break;
            default:
                DrawBasil(cr, x, y, angle);
                break;
        }
    }

    GlossHighlight(cr, 0.35);
    StrokeOutline(cr, FromHex(0x7A4620));
    if (tier == kTierCount) {
        DrawCrown(cr);
    }
}

void DrawSausage(cairo_t* cr, int tier, Rgb base) {
    // The grill shows between the turns of the coil.
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    SetSource(cr, Darken(base, 0.5));
    cairo_fill(cr);

    cairo_save(cr);
    CirclePath(cr, 0.0, 0.0, kBodyRadius - 2.0);
    cairo_clip(cr);

    // A coiled sausage: one thick tube wound three times, with its outline and its shine.
    constexpr double kTurns = 2.6;
    constexpr double kInner = 10.0;
    constexpr double kOuter = 104.0;
    const double start = 0.7 * tier;
    auto spiral = [&](double inset) {
        cairo_new_path(cr);
        constexpr int kSteps = 480;
        for (int i = 0; i <= kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps;
            const double angle = start + 2.0 * kPi * kTurns * t;
            const double r = kInner + (kOuter - kInner) * t - inset;
            const double x = r * std::cos(angle);
            const double y = r * std::sin(angle);
            if (i == 0) {
                cairo_move_to(cr, x, y);
            } else {
                cairo_line_to(cr, x, y);
            }
        }
    };
    constexpr double kTube = (kOuter - kInner) / kTurns;
    spiral(0.0);
    SetSource(cr, Darken(base, 0.62));
    cairo_set_line_width(cr, kTube + 1.0);
    cairo_stroke(cr);
    spiral(0.0);
    SetSource(cr, base);
    cairo_set_line_width(cr, kTube - 6.0);
    cairo_stroke(cr);
    spiral(kTube * 0.22);
    SetSource(cr, Lighten(base, 0.45), 0.7);
    cairo_set_line_width(cr, 5.0);
    cairo_stroke(cr);

    // Grill marks.
    for (const double offset : {-66.0, 0.0, 66.0}) {
        cairo_save(cr);
        cairo_rotate(cr, -kPi / 5.0);
        cairo_new_path(cr);
        cairo_move_to(cr, -130.0, offset);
        cairo_line_to(cr, 130.0, offset);
        cairo_restore(cr);
        SetSource(cr, FromHex(0x2A140A), 0.3);
        cairo_set_line_width(cr, 10.0);
        cairo_stroke(cr);
    }

    // A calm patch behind the face so the coil does not cross the eyes and mouth.
    cairo_save(cr);
    cairo_translate(cr, 0.0, -18.0);
    cairo_scale(cr, 1.0, 0.62);
    cairo_pattern_t* patch = cairo_pattern_create_radial(0.0, 0.0, 30.0, 0.0, 0.0, 92.0);
    AddStop(patch, 0.0, base, 0.85);
    AddStop(patch, 1.0, base, 0.0);
    CirclePath(cr, 0.0, 0.0, 92.0);
    cairo_set_source(cr, patch);
    cairo_fill(cr);
    cairo_pattern_destroy(patch);
    cairo_restore(cr);

    // Pepper flecks.
    base::SeededRandom random(0xB2A10000ULL + static_cast<std::uint64_t>(tier));
    for (int i = 0; i < 26; ++i) {
        const double angle = random.Uniform(0.0, 2.0 * kPi);
        const double r = random.Uniform(20.0, 110.0);
        const double x = r * std::cos(angle);
        const double y = r * std::sin(angle);
        if (InFaceArea(x, y)) {
            continue;
        }
        CirclePath(cr, x, y, random.Uniform(1.5, 2.8));
        SetSource(cr, FromHex(0x1E120C), 0.7);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    GlossHighlight(cr, 0.4);
    StrokeOutline(cr, Darken(base, 0.62));
    if (tier == kTierCount) {
        DrawCrown(cr);
    }
}

}  // namespace

std::string_view FamilySuffix(Family family) {
    switch (family) {
        case Family::Pizza:
            return "p";
        case Family::Braai:
            return "b";
        case Family::Endless:
            break;
    }
    return "";
}

Rgb TierColour(Family family, int tier) {
    if (tier < 1 || tier > kTierCount) {
        throw std::out_of_range("food tier must be 1.." + std::to_string(kTierCount) + ", got " +
                                std::to_string(tier));
    }
    const Rgb ladder = FromHex(kLadder[static_cast<std::size_t>(tier - 1)]);
    // Braai foods are toasted a little, the others keep the bright ladder.
    return family == Family::Braai ? Mix(ladder, FromHex(0x6B3A1E), 0.15) : ladder;
}

void DrawFood(cairo_t* cr, Family family, int tier, double cx, double cy, double radius) {
    const Rgb base = TierColour(family, tier);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, radius / kDesignRadius, radius / kDesignRadius);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (family) {
        case Family::Endless:
            DrawFruit(cr, tier, base);
            break;
        case Family::Pizza:
            DrawPizza(cr, tier, base);
            break;
        case Family::Braai:
            DrawSausage(cr, tier, base);
            break;
    }
    DrawFace(cr, tier, base);
    DrawNumber(cr, tier, base);
    cairo_restore(cr);
}

}  // namespace artgen
