/*
 * Paints the items and effects as flat layers of cairo fills and strokes, laid from back to front,
 * so the order of the calls decides what covers what. Each public function except DrawMergeEffect,
 * which hands over to DrawTierBurst, opens with BeginDesign and closes with the cairo_restore that
 * matches it. In between, coordinates are in the 256-unit design square. A path builder leaves a
 * path behind and the next fill or stroke uses it up, while the _preserve variants keep it for one
 * more pass. Gradients are created, used and destroyed on the spot.
 */
#include "ItemArt.h"

#include <array>
#include <cmath>
#include <numbers>

#include "Colour.h"
#include "Shapes.h"
#include "TextArt.h"
#include "base/SeededRandom.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
// Items are designed in a 256-unit square, origin top-left.
constexpr double kDesign = 256.0;

// Leaves a cairo_save open, so the caller has to end with cairo_restore or its scale and pen
// settings leak out. Line widths are scaled along with the shapes: a 6-unit stroke comes out 3
// units wide at size 128.
void BeginDesign(cairo_t* cr, double size) {
    cairo_save(cr);
    cairo_scale(cr, size / kDesign, size / kDesign);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// The gradient holds its first stop inside the inner radius, so the middle is evenly lit, and it
// reaches zero alpha exactly at the edge of the filled disc, which leaves no visible rim.
void Glow(cairo_t* cr, double cx, double cy, double inner, double outer, Rgb colour, double alpha) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, inner, cx, cy, outer);
    AddStop(glow, 0.0, colour, alpha);
    AddStop(glow, 1.0, colour, 0.0);
    CirclePath(cr, cx, cy, outer);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

}  // namespace

void DrawBomb(cairo_t* cr, double size) {
    BeginDesign(cr, size);
    constexpr double kCx = 124.0;
    constexpr double kCy = 136.0;
    constexpr double kR = 112.0;

    // Body.
    cairo_pattern_t* body = cairo_pattern_create_radial(kCx - 40, kCy - 45, 6, kCx, kCy, kR);
    // The small inner circle sits up and to the left of the body's centre, at (84, 91), which
    // makes the ball look round and lit from that side.
    AddStop(body, 0.0, FromHex(0x5A6172));
    AddStop(body, 0.55, FromHex(0x2A2E38));
    AddStop(body, 1.0, FromHex(0x121419));
    CirclePath(cr, kCx, kCy, kR);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    // Red band with the label, clipped to the body.
    cairo_save(cr);
    // The outline drawn later is 6 wide on radius 112 and covers 109 to 115, so clipping at 109
    // ends the band just where the outline begins.
    CirclePath(cr, kCx, kCy, kR - 3);
    cairo_clip(cr);
    // The band spans the full design width so that its two short sides, at x 0 and 256, fall
    // outside the clip. Only the top and bottom edges of its stroke show.
    cairo_rectangle(cr, 0, kCy - 30, kDesign, 60);
    SetSource(cr, FromHex(0xD7282F));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x7A1014));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_restore(cr);
    DrawOutlinedText(cr, "TNT", kCx, kCy + 1, 46, FromHex(0xFFFFFF), FromHex(0x5A0A0E), 8);

    // Shine.
    cairo_save(cr);
    cairo_translate(cr, kCx - 52, kCy - 62);
    cairo_rotate(cr, -0.7);
    cairo_scale(cr, 30, 14);
    CirclePath(cr, 0, 0, 1);
    // The path is not part of the state that cairo_restore brings back. The unit circle keeps its
    // place as a tilted 60 by 28 ellipse around (72, 74), although it is filled after the
    // transform is gone.
    cairo_restore(cr);
    SetSource(cr, FromHex(0xFFFFFF), 0.45);
    cairo_fill(cr);

    // Stroked after the band and shine so that the dark rim lies over their edges.
    CirclePath(cr, kCx, kCy, kR);
    SetSource(cr, FromHex(0x07080A));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);

    // Fuse cap at the top right, then the fuse and its spark in the corner.
    cairo_save(cr);
    // The cap's origin is about 109 units from the body's centre, close to the rim, and it is
    // drawn after the outline so that it covers it there.
    cairo_translate(cr, kCx + 70, kCy - 84);
    cairo_rotate(cr, kPi / 4.5);
    RoundedRectPath(cr, -20, -14, 40, 26, 6);
    SetSource(cr, FromHex(0x8A93A6));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x2B2F38));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_restore(cr);

    cairo_new_path(cr);
    // The fuse starts at (204, 40), by the cap, and ends at (232, 24), under the spark centred on
    // (232, 22). Moving one of these means moving the others.
    cairo_move_to(cr, kCx + 80, kCy - 96);
    cairo_curve_to(cr, 214, 24, 222, 40, 232, 24);
    SetSource(cr, FromHex(0x6B4A2B));
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);

    // A radius of 24 around x 232 reaches 256, the right edge of the square, so the glow can't
    // grow or shift right without being cut off.
    Glow(cr, 232, 22, 2, 24, FromHex(0xFFD54A), 0.9);
    StarPath(cr, 232, 22, 20, 8, 8, 0.2);
    SetSource(cr, FromHex(0xFF8A1E));
    cairo_fill(cr);
    StarPath(cr, 232, 22, 11, 5, 6, 0.5);
    SetSource(cr, FromHex(0xFFF2A0));
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawSpecial(cairo_t* cr, double size) {
    BeginDesign(cr, size);
    constexpr double kC = 128.0;
    constexpr double kR = 120.0;

    // Orb.
    cairo_pattern_t* orb = cairo_pattern_create_radial(kC - 35, kC - 40, 8, kC, kC, kR);
    AddStop(orb, 0.0, FromHex(0xF3B8FF));
    AddStop(orb, 0.5, FromHex(0xA43DE0));
    AddStop(orb, 1.0, FromHex(0x4E1780));
    CirclePath(cr, kC, kC, kR);
    cairo_set_source(cr, orb);
    cairo_fill(cr);
    cairo_pattern_destroy(orb);

    // Rainbow rim in six arcs.
    constexpr std::array<std::uint32_t, 6> kRim = {0xFF5C5C, 0xFFA23A, 0xFFE14D,
                                                   0x5EDB6A, 0x4AB3FF, 0xB36BFF};
    for (std::size_t i = 0; i < kRim.size(); ++i) {
        // Starts at the top and goes clockwise, since y points down. Each arc covers 60 degrees:
        // the first runs from -90 to -30, the second from -30 to 30.
        const double from = -kPi / 2 + 2 * kPi * static_cast<double>(i) / kRim.size();
        const double to = from + 2 * kPi / kRim.size();
        cairo_new_path(cr);
        cairo_arc(cr, kC, kC, kR - 5, from, to);
        SetSource(cr, FromHex(kRim[i]));
        cairo_set_line_width(cr, 10);
        // Flat ends let neighbouring colours meet edge to edge. Round ones would push each arc 5
        // units into the next.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_stroke(cr);
    }
    // The cap style stays set until it is changed, so the round ends from BeginDesign are put back
    // for what follows.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    CirclePath(cr, kC, kC, kR + 0.5);
    SetSource(cr, FromHex(0x3A0D5E));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);

    // Golden star with its glow.
    Glow(cr, kC, kC + 4, 20, 96, FromHex(0xFFF1A8), 0.75);
    StarPath(cr, kC, kC + 6, 78, 34, 5);
    // The stops run down the design square from y 58 to 208, a little past the star's lower tips,
    // so the star goes from pale at the top to orange at the bottom.
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, kC - 70, 0, kC + 80);
    AddStop(gold, 0.0, FromHex(0xFFF3A6));
    AddStop(gold, 0.6, FromHex(0xFFC928));
    AddStop(gold, 1.0, FromHex(0xF08A00));
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    SetSource(cr, FromHex(0x8A4B00));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    StarPath(cr, kC - 4, kC - 2, 34, 14, 5);
    SetSource(cr, FromHex(0xFFFFFF), 0.35);
    cairo_fill(cr);

    // Sparkles.
    constexpr std::array<std::array<double, 3>, 4> kSparkles = {
        {{62, 70, 16}, {196, 78, 12}, {190, 188, 14}, {70, 192, 10}}};
    for (const auto& sparkle : kSparkles) {
        // An inner radius of 0.28 times the outer one gives thin four-pointed glints; a size of 16
        // has its inner corners 4.48 from the centre.
        StarPath(cr, sparkle[0], sparkle[1], sparkle[2], sparkle[2] * 0.28, 4);
        SetSource(cr, FromHex(0xFFFFFF));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void DrawMergeEffect(cairo_t* cr, double size) {
    // Calls no BeginDesign of its own, because DrawTierBurst does the scaling and a second one
    // would apply it twice.
    DrawTierBurst(cr, size, FromHex(0xFFF6D8), FromHex(0xFFFFFF));
}

void DrawTierBurst(cairo_t* cr, double size, Rgb ring, Rgb rays) {
    BeginDesign(cr, size);
    constexpr double kC = 128.0;

    // Offsets count from radius 40 to 112, so the brightest stop, 0.62, lies at 40 + 0.62 * 72,
    // about 85. The first stop is transparent and so is everything within radius 40, which keeps
    // the middle open.
    cairo_pattern_t* glow = cairo_pattern_create_radial(kC, kC, 40, kC, kC, 112);
    AddStop(glow, 0.0, ring, 0.0);
    AddStop(glow, 0.45, ring, 0.9);
    AddStop(glow, 0.62, Lighten(ring, 0.7), 1.0);
    AddStop(glow, 0.78, ring, 0.95);
    AddStop(glow, 1.0, ring, 0.0);
    CirclePath(cr, kC, kC, 112);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);

    // Rays, alternating long and short.
    for (int i = 0; i < 16; ++i) {
        // The extra half step of 11.25 degrees keeps the rays off the axes, where the square is
        // narrowest. A long ray reaches 126 * cos(11.25), about 123.6, sideways, plus 3.5 for its
        // round end: 127.1, just inside the 128 available.
        const double angle = 2 * kPi * i / 16 + kPi / 16;
        const double from = 100;
        const double to = i % 2 == 0 ? 126 : 116;
        cairo_new_path(cr);
        cairo_move_to(cr, kC + from * std::cos(angle), kC + from * std::sin(angle));
        cairo_line_to(cr, kC + to * std::cos(angle), kC + to * std::sin(angle));
        SetSource(cr, rays, 0.95);
        cairo_set_line_width(cr, i % 2 == 0 ? 7 : 5);
        cairo_stroke(cr);
    }
    // A few sparkles inside the ring.
    for (int i = 0; i < 6; ++i) {
        const double angle = 2 * kPi * i / 6 + 0.4;
        StarPath(cr, kC + 58 * std::cos(angle), kC + 58 * std::sin(angle), 11, 3, 4);
        SetSource(cr, FromHex(0xFFFFFF), 0.9);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void DrawPoof(cairo_t* cr, double size) {
    BeginDesign(cr, size);
    // Overlapping puffs: outlines first, then fills over them, so only the cloud's edge shows.
    constexpr std::array<std::array<double, 3>, 8> kPuffs = {{{128, 132, 58},
                                                              {76, 112, 42},
                                                              {180, 110, 44},
                                                              {88, 174, 40},
                                                              {170, 176, 42},
                                                              {128, 72, 40},
                                                              {44, 152, 28},
                                                              {212, 152, 28}}};
    // This has to stay a separate pass. In a single loop the grey disc of a later puff would cover
    // the white of those before it.
    for (const auto& puff : kPuffs) {
        CirclePath(cr, puff[0], puff[1], puff[2] + 5);
        SetSource(cr, FromHex(0x9A9AA6));
        cairo_fill(cr);
    }
    for (const auto& puff : kPuffs) {
        // Offsets and radii are fractions of the puff's own radius, so puffs of different sizes
        // are all lit from the upper left.
        cairo_pattern_t* shade =
            cairo_pattern_create_radial(puff[0] - puff[2] * 0.35, puff[1] - puff[2] * 0.4,
                                        puff[2] * 0.1, puff[0], puff[1], puff[2]);
        AddStop(shade, 0.0, FromHex(0xFFFFFF));
        AddStop(shade, 1.0, FromHex(0xD9DAE3));
        CirclePath(cr, puff[0], puff[1], puff[2]);
        cairo_set_source(cr, shade);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
    }
    // Little wisps around.
    for (const auto& [x, y, r] : {std::array{30.0, 90.0, 9.0}, std::array{226.0, 82.0, 11.0},
                                  std::array{222.0, 212.0, 8.0}, std::array{36.0, 214.0, 10.0}}) {
        // Each wisp gets its own stroked edge and goes on after the cloud, so one that touches a
        // puff still shows whole.
        CirclePath(cr, x, y, r);
        SetSource(cr, FromHex(0xE6E7EE));
        cairo_fill_preserve(cr);
        SetSource(cr, FromHex(0x9A9AA6));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void DrawExplosion(cairo_t* cr, double size) {
    BeginDesign(cr, size);
    constexpr double kC = 128.0;
    Glow(cr, kC, kC, 60, 128, FromHex(0xFF7A1A), 0.55);
    // The stars shrink from 122 to 96 to 68, with 14, 12 and 10 tips and different rotations, so
    // their points don't line up and each colour leaves an uneven border of the one beneath.
    StarPath(cr, kC, kC, 122, 78, 14, 0.1);
    SetSource(cr, FromHex(0xE8381E));
    cairo_fill_preserve(cr);
    SetSource(cr, FromHex(0x8E1A0A));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    StarPath(cr, kC, kC, 96, 60, 12, 0.35);
    SetSource(cr, FromHex(0xFF9326));
    cairo_fill(cr);
    StarPath(cr, kC, kC, 68, 42, 10, 0.05);
    SetSource(cr, FromHex(0xFFD84A));
    cairo_fill(cr);
    CirclePath(cr, kC, kC, 32);
    SetSource(cr, FromHex(0xFFFBE0));
    cairo_fill(cr);

    // Flying bits.
    base::SeededRandom random(0xB00AU);
    for (int i = 0; i < 10; ++i) {
        // The seed is fixed, so the bits land in the same places on each call. Angle, distance and
        // dot size are drawn in this order, and adding or reordering a draw changes the whole
        // scatter. The farthest dot ends at 108 + 8 = 116, within the red star's tips.
        const double angle = random.Uniform(0.0, 2 * kPi);
        const double r = random.Uniform(70.0, 108.0);
        CirclePath(cr, kC + r * std::cos(angle), kC + r * std::sin(angle),
                   random.Uniform(4.0, 8.0));
        SetSource(cr, FromHex(0x3A2418));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace artgen
