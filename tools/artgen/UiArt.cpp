/*
 * Paints the interface pieces as Cairo vector shapes from back to front, so later fills and
 * strokes cover earlier ones. The path helpers leave a shape on the context; cairo_fill and
 * cairo_stroke use it up, while the _preserve forms keep it for the next step. No piece depends on
 * another having been drawn, but colours and line widths stay set on the context where no
 * cairo_save encloses them. Many proportions follow the given size, while outer insets and some
 * line widths are fixed in user units.
 */
#include "UiArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Colour.h"
#include "Shapes.h"

namespace artgen {

namespace {

const Rgb kWhite = FromHex(0xFFFFFF);

}  // namespace

void DrawHeart(cairo_t* cr, double size, bool full) {
    cairo_save(cr);
    // The heart is laid out on a 128-unit square and scaled to size, line width included: at size
    // 64 the 7-unit outline comes out 3.5 wide.
    cairo_scale(cr, size / 128.0, size / 128.0);
    HeartPath(cr, 64, 66, 108);
    if (full) {
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, 12, 0, 118);
        AddStop(fill, 0.0, FromHex(0xFF6B7D));
        AddStop(fill, 1.0, FromHex(0xD81E3C));
        cairo_set_source(cr, fill);
        cairo_fill_preserve(cr);
        // The context holds its own reference to the pattern once it is the source, so ours can go
        // here. The path is still in place for the outline below.
        cairo_pattern_destroy(fill);
        SetSource(cr, FromHex(0x7E0E22));
    } else {
        SetSource(cr, FromHex(0x5A5560), 0.35);
        cairo_fill_preserve(cr);
        SetSource(cr, FromHex(0x6E6874));
    }
    cairo_set_line_width(cr, 7);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    if (full) {
        cairo_save(cr);
        cairo_translate(cr, 38, 38);
        cairo_rotate(cr, -0.6);
        cairo_scale(cr, 15, 8);
        // A unit circle under this scale becomes a tilted ellipse 30 long and 16 high. Cairo keeps
        // the path as it was transformed when built, so restoring before the fill leaves the shape
        // alone and only undoes the matrix.
        CirclePath(cr, 0, 0, 1);
        cairo_restore(cr);
        SetSource(cr, kWhite, 0.6);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void DrawButton(cairo_t* cr, double width, double height) {
    // Both follow the height, so the width can change without altering the corners. At height 100
    // the radius is 38 and the lip 10: the grey body spans y 3 to 97 and the face 3 to 87.
    const double radius = height * 0.38;
    const double lip = height * 0.1;
    // Lip below, face above: the face ends above the lip so the button looks pressable.
    RoundedRectPath(cr, 3, 3, width - 6, height - 6, radius);
    SetSource(cr, FromHex(0xB9BCC4));
    cairo_fill(cr);
    RoundedRectPath(cr, 3, 3, width - 6, height - 6 - lip, radius);
    SetSource(cr, FromHex(0xF4F5F8));
    cairo_fill(cr);
    // A brighter band along the top, kept inside the corner band so stretching leaves it alone.
    cairo_save(cr);
    RoundedRectPath(cr, 3, 3, width - 6, height - 6 - lip, radius);
    // The band's own ends are rounder than the face's corners, so the clip to the face keeps white
    // off the surroundings. The restore below lifts the clip before the outline is drawn.
    cairo_clip(cr);
    RoundedRectPath(cr, radius * 0.5, 10, width - radius, height * 0.2, height * 0.1);
    SetSource(cr, kWhite);
    cairo_fill(cr);
    cairo_restore(cr);
    // The outline follows the whole body, lip included. Its 4-unit stroke is centred 3 units in,
    // so it covers 1 to 5 and keeps a unit clear of the edge.
    RoundedRectPath(cr, 3, 3, width - 6, height - 6, radius);
    SetSource(cr, FromHex(0x8E929C));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void DrawRoundButton(cairo_t* cr, double size) {
    const double c = size / 2.0;
    const double r = size / 2.0 - 3.0;
    CirclePath(cr, c, c, r);
    SetSource(cr, FromHex(0xB9BCC4));
    cairo_fill(cr);
    cairo_save(cr);
    CirclePath(cr, c, c, r);
    cairo_clip(cr);
    // The same disc moved up, clipped to the grey one, leaves a grey crescent at the bottom. At
    // size 100 the radius is 47, the face ends at y 92 and the grey at 97, which makes a lip of 5.
    CirclePath(cr, c, c - size * 0.05, r);
    SetSource(cr, kWhite);
    cairo_fill(cr);
    cairo_restore(cr);
    CirclePath(cr, c, c, r);
    SetSource(cr, FromHex(0x8E929C));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void DrawPanel(cairo_t* cr, double width, double height) {
    constexpr double kRadius = 36;
    constexpr double kBorder = 8;
    // Insetting by half the border puts the stroke's outer edge exactly on the canvas edge: the
    // 8-unit line covers 0 to 8. The corners end at 4 + 36 = 40, and those of the inner line at 16
    // + 24 = 40, both inside the 44-unit margin. A larger radius or inset has to keep to that sum.
    RoundedRectPath(cr, kBorder / 2, kBorder / 2, width - kBorder, height - kBorder, kRadius);
    SetSource(cr, FromHex(0xFFF6E6));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x8A5A36));
    cairo_set_line_width(cr, kBorder);
    cairo_stroke(cr);
    // A thin inner line for a bit of polish, still inside the 9-slice margin.
    RoundedRectPath(cr, 16, 16, width - 32, height - 32, kRadius - 12);
    SetSource(cr, FromHex(0xE8CFA8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void DrawBarBackground(cairo_t* cr, double width, double height) {
    // A radius of half the body's height makes the ends half circles. The inset of 2 matches half
    // the 4-unit outline, which therefore reaches the canvas edge without being cut.
    RoundedRectPath(cr, 2, 2, width - 4, height - 4, (height - 4) / 2);
    SetSource(cr, FromHex(0x3A2A20), 0.8);
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x20140C));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // Inner shadow along the top.
    RoundedRectPath(cr, 8, 7, width - 16, height * 0.22, height * 0.11);
    SetSource(cr, FromHex(0x000000), 0.25);
    cairo_fill(cr);
}

void DrawBarFill(cairo_t* cr, double width, double height) {
    constexpr double kInset = 6;
    const double h = height - 2 * kInset;
    RoundedRectPath(cr, kInset, kInset, width - 2 * kInset, h, h / 2);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, kInset, 0, kInset + h);
    AddStop(fill, 0.0, FromHex(0xFFEA7A));
    AddStop(fill, 1.0, FromHex(0xFFA526));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);

    // Candy stripes, clipped to the fill.
    cairo_save(cr);
    // The clip holds for both the stripes and the gloss, until the restore. The preserved outline
    // is dropped by the cairo_new_path that begins the first stripe.
    cairo_clip_preserve(cr);
    const double stripe = h * 1.4;
    // Each stripe is h / 2 wide and leans 0.7 h to the right on its way up. At height 52, h is 40,
    // so stripes start at x -40, 16, 72 and so on, 20 wide with 36 between them. Starting at -h
    // lets a leaning stripe enter from the left end, and the clip trims whatever falls outside.
    for (int i = 0; - h + i * stripe < width + h; ++i) {
        const double x = -h + i * stripe;
        cairo_new_path(cr);
        cairo_move_to(cr, x, kInset + h);
        cairo_line_to(cr, x + h * 0.5, kInset + h);
        cairo_line_to(cr, x + h * 1.2, kInset);
        cairo_line_to(cr, x + h * 0.7, kInset);
        cairo_close_path(cr);
        SetSource(cr, kWhite, 0.22);
        cairo_fill(cr);
    }
    // The gloss comes after the stripes so that it lightens them too. It starts 0.3 h in from each
    // end, clear of the tightest part of the curve.
    RoundedRectPath(cr, kInset + h * 0.3, kInset + h * 0.14, width - 2 * kInset - h * 0.6, h * 0.26,
                    h * 0.13);
    SetSource(cr, kWhite, 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    // The rim is stroked after the clip is gone; under the clip only the inner half of the line
    // would show.
    RoundedRectPath(cr, kInset, kInset, width - 2 * kInset, h, h / 2);
    SetSource(cr, FromHex(0xB86A00));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void DrawTierStrip(cairo_t* cr, Family family, double width, double height) {
    // Cells come from the width alone, so they are square only when height equals width /
    // kDroppableTierCount. The 6% inset on each side leaves a gap of 12% of a cell between
    // neighbours.
    const double cell = width / kDroppableTierCount;
    for (int i = 0; i < kDroppableTierCount; ++i) {
        const double x = cell * i;
        RoundedRectPath(cr, x + cell * 0.06, cell * 0.06, cell * 0.88, height - cell * 0.12,
                        cell * 0.2);
        SetSource(cr, kWhite, 0.55);
        cairo_fill_preserve(cr);
        SetSource(cr, FromHex(0x8A5A36), 0.35);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        // Bigger tiers look a little bigger, as they do in play.
        const double radius = std::min(cell, height) * (0.3 + 0.032 * i);
        // Tiers count from 1 while cells count from 0. In a 100-unit square cell the first food
        // gets radius 30, the second 33.2, and so on by 3.2.
        DrawFood(cr, family, i + 1, x + cell / 2, height / 2, radius);
    }
}

void DrawBadge(cairo_t* cr, double width, double height) {
    // This is half the body's height after the 4-unit inset, so the ends are half circles. The
    // stars are placed from it as well: at height 60 it is 26, and each star's centre sits 32
    // units from its end of the pill.
    const double r = height / 2.0 - 4.0;
    RoundedRectPath(cr, 4, 4, width - 8, height - 8, r);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 4, 0, height - 4);
    AddStop(fill, 0.0, FromHex(0xFFE27A));
    AddStop(fill, 1.0, FromHex(0xF2B02E));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    SetSource(cr, FromHex(0x9A5B00));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    RoundedRectPath(cr, r * 0.8, 10, width - r * 1.6, height * 0.22, height * 0.11);
    SetSource(cr, kWhite, 0.45);
    cairo_fill(cr);
    for (const double x : {r + 6.0, width - r - 6.0}) {
        StarPath(cr, x, height / 2.0, r * 0.62, r * 0.28, 5);
        SetSource(cr, kWhite);
        cairo_fill_preserve(cr);
        SetSource(cr, FromHex(0x9A5B00));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
}

void DrawFamilyPicture(cairo_t* cr, Family family, double size) {
    // Positions and radii are given on a 128-unit square. The order matters: the tier 2 food comes
    // last and, at radius 44, overlaps the two smaller ones behind it.
    const double u = size / 128.0;
    DrawFood(cr, family, 5, 30 * u, 88 * u, 27 * u, FoodLayer::Whole, false);
    DrawFood(cr, family, 3, 98 * u, 86 * u, 28 * u, FoodLayer::Whole, false);
    DrawFood(cr, family, 2, 64 * u, 56 * u, 44 * u, FoodLayer::Whole, false);
}

void DrawNextBubble(cairo_t* cr, double size) {
    const double c = size / 2.0;
    const double r = size / 2.0 - 5.0;
    // A faint copy of the disc, slightly lower, serves as the shadow. At size 160 the radius is 75
    // and the shadow ends at y 159; the fixed 5-unit margin takes up the shift of size * 0.025 up
    // to size 200.
    CirclePath(cr, c, c + size * 0.025, r);
    SetSource(cr, FromHex(0x5A3418), 0.25);
    cairo_fill(cr);
    CirclePath(cr, c, c, r);
    cairo_pattern_t* fill = cairo_pattern_create_radial(c, c * 0.8, r * 0.2, c, c, r);
    // The lighter centre lies a little above the middle, so the disc looks lit from above. The
    // 0.96 alpha lets a trace of the shadow and background through.
    AddStop(fill, 0.0, kWhite, 0.96);
    AddStop(fill, 1.0, FromHex(0xFFF1D6), 0.96);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    SetSource(cr, FromHex(0xC98A4B));
    cairo_set_line_width(cr, size * 0.045);
    cairo_stroke(cr);
}

void DrawAbilityPlate(cairo_t* cr, double size) {
    const double c = size / 2.0;
    const double r = size / 2.0 - 4.0;
    // The darker disc shows only as a crescent under the plate, giving it thickness. At size 100
    // the radius is 46 and the crescent ends at y 99.
    CirclePath(cr, c, c + size * 0.03, r);
    SetSource(cr, FromHex(0x7A4A22));
    cairo_fill(cr);
    CirclePath(cr, c, c, r);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, c - r, 0, c + r);
    AddStop(fill, 0.0, FromHex(0xFFFBF2));
    AddStop(fill, 1.0, FromHex(0xEAD7BC));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    SetSource(cr, FromHex(0x9A6A3E));
    cairo_set_line_width(cr, size * 0.035);
    cairo_stroke(cr);
}

void DrawAbilityGlow(cairo_t* cr, double size) {
    const double c = size / 2.0;
    // The gradient runs from 0.3 to 0.5 of the size. Inside the inner circle Cairo extends the
    // first stop, so the middle is solid gold; at the rim alpha reaches 0, so no hard edge shows.
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, size * 0.3, c, c, size / 2.0);
    AddStop(glow, 0.0, FromHex(0xFFD23A), 1.0);
    AddStop(glow, 0.45, FromHex(0xFFC21A), 0.85);
    AddStop(glow, 1.0, FromHex(0xFFB000), 0.0);
    CirclePath(cr, c, c, size / 2.0);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    for (int i = 0; i < 8; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / 8.0;
        // Eight sparkles stand 45 degrees apart, each turned by its own angle. Centre distance
        // plus outer radius is 0.42 + 0.05 = 0.47 of the size, just inside the canvas.
        StarPath(cr, c + size * 0.42 * std::cos(angle), c + size * 0.42 * std::sin(angle),
                 size * 0.05, size * 0.02, 4, angle);
        SetSource(cr, kWhite, 0.9);
        cairo_fill(cr);
    }
}

void DrawRing(cairo_t* cr, double size) {
    const double c = size / 2.0;
    const double r = size / 2.0 - size * 0.07;
    // The glow fades both ways from its middle stop, at about 0.425 of the size, close to the
    // ring's 0.43. The first stop's zero alpha also fills the inner circle, so the framed cell
    // stays uncovered.
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, r - size * 0.08, c, c, size / 2.0);
    AddStop(glow, 0.0, FromHex(0xFFE066), 0.0);
    AddStop(glow, 0.5, FromHex(0xFFE066), 0.6);
    AddStop(glow, 1.0, FromHex(0xFFE066), 0.0);
    CirclePath(cr, c, c, size / 2.0);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    CirclePath(cr, c, c, r);
    SetSource(cr, FromHex(0xB87800));
    cairo_set_line_width(cr, size * 0.075);
    cairo_stroke(cr);
    CirclePath(cr, c, c, r);
    SetSource(cr, FromHex(0xFFD23A));
    // This narrower line on the same circle leaves a dark edge on both sides: at size 200 it is 10
    // wide over 15, leaving 2.5 each. The thin highlight after it sits slightly inwards.
    cairo_set_line_width(cr, size * 0.05);
    cairo_stroke(cr);
    CirclePath(cr, c, c, r - size * 0.008);
    SetSource(cr, FromHex(0xFFF6C4));
    cairo_set_line_width(cr, size * 0.012);
    cairo_stroke(cr);
}

void DrawWhite(cairo_t* cr, double width, double height) {
    cairo_rectangle(cr, 0, 0, width, height);
    SetSource(cr, kWhite);
    cairo_fill(cr);
}

void DrawCircle(cairo_t* cr, double size) {
    // The half unit of margin leaves room for the antialiased edge, which would otherwise be cut
    // flat where the disc touches the canvas.
    CirclePath(cr, size / 2.0, size / 2.0, size / 2.0 - 0.5);
    SetSource(cr, kWhite);
    cairo_fill(cr);
}

}  // namespace artgen
