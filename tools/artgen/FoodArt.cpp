// The food families' shared parts: the colour ladder, the outline, the upright face with the
// tier number, and the entry point that puts a food's layers together.
#include "FoodArt.h"

#include <array>
#include <stdexcept>
#include <string>

#include "FoodParts.h"
#include "Shapes.h"
#include "TextArt.h"

namespace artgen {

namespace {

using food::kBodyRadius;
using food::kDesignRadius;
using food::kInk;
using food::kPi;
using food::kWhite;

// One colour per tier. Lightness alternates between neighbours (CIE L* of about 37, 72, 92,
// 58, 86, 44, 25, 64, 31, 79, 14), so each pair of neighbours differs by 19 or more in grey
// and stays apart when red and green are hard to tell apart; hues still walk the rainbow:
// red, orange, yellow, green, mint, teal, blue, lilac, wine, tan, midnight.
constexpr std::array<std::uint32_t, kTierCount> kLadder = {
    0x99332D, 0xFD9553, 0xFFE93A, 0x1FA02A, 0x97E7D3, 0x047289,
    0x1F338C, 0xB38EC6, 0x8A1A4A, 0xEBBA94, 0x18204A,
};

Rgb FeatureColour(Rgb base) {
    return Luma(base) < 0.35 ? Lighten(base, 0.85) : kInk;
}

// Odd tiers wear a plain outline, even ones a heavier outline with a light inner ring, so
// neighbours differ at the edge too; the top tier's is gold.
void StrokeOutline(cairo_t* cr, int tier, Rgb edge) {
    const bool top = tier == kTierCount;
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    SetSource(cr, top ? FromHex(0xE0A526) : edge);
    cairo_set_line_width(cr, tier % 2 == 0 || top ? 10.0 : 6.5);
    cairo_stroke(cr);
    if (tier % 2 == 0 || top) {
        CirclePath(cr, 0.0, 0.0, kBodyRadius - 10.0);
        SetSource(cr, top ? FromHex(0xFFE98A) : kWhite, 0.55);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
    }
}

// Light from the top left, so it stays there while the body turns.
void Gloss(cairo_t* cr, double alpha) {
    food::Ellipse(cr, -64.0, -70.0, 24.0, 11.0, -0.75);
    SetSource(cr, kWhite, alpha);
    cairo_fill(cr);
    CirclePath(cr, -90.0, -36.0, 5.5);
    SetSource(cr, kWhite, alpha * 0.8);
    cairo_fill(cr);
}

// Eyes, cheeks and a small mouth above the number. Four kinds of eyes and three mouths give
// each tier its own expression.
void DrawFace(cairo_t* cr, int tier, Rgb base) {
    const Rgb feature = FeatureColour(base);
    const int eyes = (tier - 1) % 4;
    const int mouth = (tier - 1) % 3;
    constexpr double kEyeX = 36.0;
    constexpr double kEyeY = -44.0;

    for (const double side : {-1.0, 1.0}) {
        food::Ellipse(cr, side * 66.0, -16.0, 14.0, 8.0, 0.0);
        SetSource(cr, FromHex(0xFF5C8A), 0.5);
        cairo_fill(cr);
    }

    auto openEye = [&](double x, double radius) {
        CirclePath(cr, x, kEyeY, radius);
        SetSource(cr, kWhite);
        cairo_fill_preserve(cr);
        SetSource(cr, kInk);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        CirclePath(cr, x + 1.5, kEyeY + 1.5, radius * 0.6);
        SetSource(cr, kInk);
        cairo_fill(cr);
        CirclePath(cr, x - 1.5, kEyeY - 2.5, radius * 0.24);
        SetSource(cr, kWhite);
        cairo_fill(cr);
    };
    auto happyEye = [&](double x) {
        cairo_new_path(cr);
        cairo_arc(cr, x, kEyeY + 6.0, 13.0, kPi * 1.15, kPi * 1.85);
        SetSource(cr, feature);
        cairo_set_line_width(cr, 7.0);
        cairo_stroke(cr);
    };
    switch (eyes) {
        case 0:
            openEye(-kEyeX, 14.0);
            openEye(kEyeX, 14.0);
            break;
        case 1:
            happyEye(-kEyeX);
            happyEye(kEyeX);
            break;
        case 2:
            openEye(-kEyeX, 18.0);
            openEye(kEyeX, 18.0);
            break;
        default:
            openEye(-kEyeX, 15.0);
            happyEye(kEyeX);
            break;
    }

    cairo_new_path(cr);
    switch (mouth) {
        case 0:
            cairo_arc(cr, 0.0, -26.0, 12.0, kPi * 0.2, kPi * 0.8);
            break;
        case 1:
            cairo_move_to(cr, -9.0, -16.0);
            cairo_line_to(cr, 9.0, -16.0);
            break;
        default:
            cairo_arc_negative(cr, -6.0, -18.0, 6.0, kPi, 0.0);
            cairo_arc_negative(cr, 6.0, -18.0, 6.0, kPi, 0.0);
            break;
    }
    SetSource(cr, feature);
    cairo_set_line_width(cr, 5.5);
    cairo_stroke(cr);
}

// Large and heavily outlined, so it still reads on the smallest food.
void DrawNumber(cairo_t* cr, int tier, Rgb base) {
    const std::string text = std::to_string(tier);
    const double size = text.size() > 1 ? 100.0 : 118.0;
    DrawOutlinedText(cr, text, 0.0, 50.0, size, kWhite, Darken(base, 0.7), 17.0);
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
    FillAndStroke(cr, FromHex(0xFFC928), FromHex(0x8A5A00), 4.0);
    for (const double x : {-18.0, 0.0, 18.0}) {
        CirclePath(cr, x, -95.0, 4.5);
        SetSource(cr, FromHex(0xE8423F));
        cairo_fill(cr);
    }
}

void DrawBody(cairo_t* cr, Family family, int tier, Rgb base) {
    switch (family) {
        case Family::Endless:
            food::DrawFruitBody(cr, tier, base);
            StrokeOutline(cr, tier, Darken(base, 0.55));
            break;
        case Family::Pizza:
            food::DrawPizzaBody(cr, tier, base);
            StrokeOutline(cr, tier, FromHex(0x7A4620));
            break;
        case Family::Braai:
            food::DrawSausageBody(cr, tier, base);
            StrokeOutline(cr, tier, Darken(base, 0.62));
            break;
    }
}

void DrawFaceLayer(cairo_t* cr, Family family, int tier, Rgb base, bool number) {
    if (family == Family::Endless && tier < kTierCount) {
        food::StemAndLeaf(cr);
    }
    Gloss(cr, family == Family::Endless ? 0.55 : 0.4);
    DrawFace(cr, tier, base);
    if (number) {
        DrawNumber(cr, tier, base);
    }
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
    return family == Family::Braai ? Mix(ladder, FromHex(0x6B3A1E), 0.12) : ladder;
}

void DrawFood(cairo_t* cr, Family family, int tier, double cx, double cy, double radius,
              FoodLayer layer, bool number) {
    const Rgb base = TierColour(family, tier);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, radius / kDesignRadius, radius / kDesignRadius);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (layer != FoodLayer::Face) {
        DrawBody(cr, family, tier, base);
    }
    if (layer != FoodLayer::Body) {
        DrawFaceLayer(cr, family, tier, base, number);
    }
    cairo_restore(cr);
}

}  // namespace artgen
