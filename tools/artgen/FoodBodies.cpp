// The turning layer of each family: skin and markings, toppings, the coil. Each tier gets a
// marking of its own, so tiers differ in more than colour.
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "FoodParts.h"
#include "Shapes.h"
#include "base/SeededRandom.h"

namespace artgen::food {

// The scale is in force only while the path is built. Restoring does not drop the path, so the
// caller's later stroke has an even width instead of a pen squashed to rx by ry. Nothing is
// painted here; the caller fills or strokes.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_scale(cr, rx, ry);
    CirclePath(cr, 0.0, 0.0, 1.0);
    cairo_restore(cr);
}

// The save made here stays open on purpose: the caller's one cairo_restore ends the clip, and a
// path that skips it would leave every later drawing cut to the disc. The clip lies one unit
// inside the body, at 119.5, so marks stop short of the rim.
void ClipToBody(cairo_t* cr) {
    cairo_save(cr);
    CirclePath(cr, 0.0, 0.0, kBodyRadius - 1.0);
    cairo_clip(cr);
}

// Joins teeth + 1 points, spaced evenly over the whole body width, alternately above and below y.
// With 8 teeth the step is 241 / 8 = 30.125 and both ends point up; with an odd count the last end
// points down. teeth must be at least 1. It does no clipping, so the callers clip to the body
// first.
void Drizzle(cairo_t* cr, double y, double amplitude, int teeth, Rgb colour, double width) {
    cairo_new_path(cr);
    const double step = 2.0 * kBodyRadius / teeth;
    for (int i = 0; i <= teeth; ++i) {
        const double x = -kBodyRadius + i * step;
        const double dy = (i % 2 == 0) ? -amplitude : amplitude;
        if (i == 0) {
            cairo_move_to(cr, x, y + dy);
        } else {
            cairo_line_to(cr, x, y + dy);
        }
    }
    // The same path is stroked twice, dark and 4 units wider first, which leaves a 2-unit edge on
    // each side. The first stroke must preserve the path or the second would have nothing to draw.
    SetSource(cr, Darken(colour, 0.35));
    cairo_set_line_width(cr, width + 4.0);
    cairo_stroke_preserve(cr);
    SetSource(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

namespace {

// The gradient runs from radius 8 to the rim, so a stop at offset t lies at 8 + 112.5 * t. The
// pure base colour therefore fills the ring from about 42 (offset 0.3) to about 96 (offset 0.78),
// with the highlight inside it and the shade outside.
void FillBody(cairo_t* cr, Rgb base, double highlight, double shade) {
    cairo_pattern_t* gradient = cairo_pattern_create_radial(0.0, 0.0, 8.0, 0.0, 0.0, kBodyRadius);
    // Flat in the middle, shaded at the rim: the tier's colour is what the eye takes in.
    AddStop(gradient, 0.0, Lighten(base, highlight));
    AddStop(gradient, 0.3, base);
    AddStop(gradient, 0.78, base);
    AddStop(gradient, 1.0, Darken(base, shade));
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // This gives up only the reference held here. The context keeps its own to the source until
    // another source is set.
    cairo_pattern_destroy(gradient);
}

// A mark in a lighter or darker shade of the body, whichever shows on it.
Rgb Contrast(Rgb base, double amount) {
    return Luma(base) > 0.55 ? Darken(base, amount) : Lighten(base, amount);
}

// Places `count` spots over the body at seeded positions, calling draw(x, y, angle) for each.
template <class Draw>
void Scatter(std::uint64_t seed, int count, double minR, double maxR, const Draw& draw) {
    // The generator is built afresh from the seed on each call, so no random state carries over
    // from one food or layer to the next.
    base::SeededRandom random(seed);
    int placed = 0;
    for (int attempt = 0; attempt < 400 && placed < count; ++attempt) {
        const double angle = random.Uniform(0.0, 2.0 * kPi);
        // Drawing the square of the radius and taking its root spreads the spots evenly by area; a
        // plain uniform radius would crowd them near the centre. For 30 to 112 the squares run
        // from 900 to 12544, whose midpoint 6722 gives a radius of about 82, not 71.
        const double r = std::sqrt(random.Uniform(minR * minR, maxR * maxR));
        // The angle handed over is the spot's direction from the centre, so a mark turned by it
        // lines up with the radius. Spots are not tested against each other and may overlap.
        draw(r * std::cos(angle), r * std::sin(angle), angle);
        ++placed;
    }
}

// ----- fruits -----

// One marking per tier: plain, seeds, stripes, pores, hatching, spots, rings, a band, stars,
// a swirl, rays.
void FruitMarking(cairo_t* cr, int tier, Rgb base) {
    const Rgb mark = Contrast(base, 0.35);
    // Adding the tier gives each scattered marking its own layout. Changing this number moves
    // every seed, pore, spot and star.
    const std::uint64_t seed = 0xF00D0000ULL + static_cast<std::uint64_t>(tier);
    // Opens the clip that the restore after the switch closes. Each case must therefore leave by
    // break; a return from inside the switch would leave the clip on the context.
    ClipToBody(cr);
    switch (tier) {
        case 1:  // a plain cherry: just a second shine
            Ellipse(cr, 52.0, 50.0, 18.0, 9.0, -0.7);
            SetSource(cr, kWhite, 0.25);
            cairo_fill(cr);
            break;
        case 2:  // seeds, like a strawberry
            Scatter(seed, 26, 30.0, 112.0, [&](double x, double y, double a) {
                // The longer radius is the local y axis, so after turning by the spot's angle each
                // seed lies across the radius, along a circle round the centre.
                Ellipse(cr, x, y, 3.2, 6.0, a);
                SetSource(cr, FromHex(0xFFF4C0), 0.9);
                cairo_fill(cr);
            });
            break;
        case 3:  // melon stripes
            // Seven stripes start at x = -102 to 102, 34 apart. Both control points are shifted by
            // 26, so each stripe bows right by 0.75 * 26 = 19.5 at its middle. The ends at -130
            // and 130 lie outside the clip, which hides them.
            for (int i = -3; i <= 3; ++i) {
                cairo_new_path(cr);
                cairo_move_to(cr, i * 34.0, -130.0);
                cairo_curve_to(cr, i * 34.0 + 26.0, -40.0, i * 34.0 + 26.0, 40.0, i * 34.0, 130.0);
                SetSource(cr, Darken(base, 0.3), 0.8);
                cairo_set_line_width(cr, 11.0);
                cairo_stroke(cr);
            }
            break;
        case 4:  // citrus pores
            Scatter(seed, 60, 10.0, 116.0, [&](double x, double y, double) {
                CirclePath(cr, x, y, 3.4);
                SetSource(cr, Darken(base, 0.28), 0.6);
                cairo_fill(cr);
            });
            break;
        case 5:  // a pineapple's hatching
            // Each line moves 260 across while it goes 260 down, so the two directions cross at
            // right angles, at 45 degrees to the axes. Offsets run to 180 either way because a
            // diagonal touching the 119.5 clip circle crosses the middle row at about 169; a
            // smaller range would leave bare corners.
            for (int i = -6; i <= 6; ++i) {
                for (const double dir : {1.0, -1.0}) {
                    cairo_new_path(cr);
                    cairo_move_to(cr, i * 30.0 - 130.0 * dir, -130.0);
                    cairo_line_to(cr, i * 30.0 + 130.0 * dir, 130.0);
                    SetSource(cr, mark, 0.7);
                    cairo_set_line_width(cr, 4.5);
                    cairo_stroke(cr);
                }
            }
            break;
        case 6:  // big soft spots
            Scatter(seed, 7, 40.0, 100.0, [&](double x, double y, double) {
                CirclePath(cr, x, y, 17.0);
                SetSource(cr, Lighten(base, 0.4), 0.55);
                cairo_fill(cr);
            });
            break;
        case 7:  // rings, like a plum cut open
            for (const double r : {104.0, 78.0}) {
                CirclePath(cr, 0.0, 0.0, r);
                SetSource(cr, Lighten(base, 0.35), 0.6);
                cairo_set_line_width(cr, 6.0);
                cairo_stroke(cr);
            }
            break;
        case 8:  // a zigzag band
            // The drizzle spans the full width, but at 74 units from the centre the clipped disc
            // is only about 94 wide to each side. The clip trims the ends to the body's edge.
            Drizzle(cr, 74.0, 12.0, 9, Lighten(base, 0.55), 8.0);
            Drizzle(cr, -74.0, 12.0, 9, Lighten(base, 0.55), 8.0);
            break;
        case 9:  // little stars
            Scatter(seed, 12, 40.0, 110.0, [&](double x, double y, double a) {
                StarPath(cr, x, y, 9.0, 4.0, 5, a);
                SetSource(cr, FromHex(0xFFF1A8), 0.95);
                cairo_fill(cr);
            });
            break;
        case 10:  // a swirl
            cairo_new_path(cr);
            // The spiral is a chain of 200 short straight pieces. It makes 2.75 turns while the
            // radius grows from 10 to 110, so neighbouring turns lie about 36 units apart.
            for (int i = 0; i <= 200; ++i) {
                const double t = i / 200.0;
                const double angle = 5.5 * kPi * t;
                const double r = 10.0 + 100.0 * t;
                if (i == 0) {
                    cairo_move_to(cr, r * std::cos(angle), r * std::sin(angle));
                } else {
                    cairo_line_to(cr, r * std::cos(angle), r * std::sin(angle));
                }
            }
            SetSource(cr, Lighten(base, 0.45), 0.6);
            cairo_set_line_width(cr, 7.0);
            cairo_stroke(cr);
            break;
        default:  // rays for the top tier
            // Rays start every 22.5 degrees and are 11.25 degrees wide, so rays and gaps are
            // equal. The arc radius of 130 is beyond the clip, which gives the rays their outer
            // edge.
            for (int i = 0; i < 16; ++i) {
                const double a0 = 2.0 * kPi * i / 16.0;
                cairo_new_path(cr);
                cairo_move_to(cr, 0.0, 0.0);
                cairo_arc(cr, 0.0, 0.0, 130.0, a0, a0 + kPi / 16.0);
                cairo_close_path(cr);
                SetSource(cr, FromHex(0xFFD54A), 0.18);
                cairo_fill(cr);
            }
            break;
    }
    // Ends the clip opened by ClipToBody and puts back the line width and source that the marking
    // changed.
    cairo_restore(cr);
}

// ----- pizza toppings -----

void Pepperoni(cairo_t* cr, double x, double y, double r = 15.0) {
    // The three flecks are placed and sized as fractions of r, so the larger slice used for salami
    // keeps the same pattern: at r = 15 a fleck has radius 2.25, at r = 20 it has 3. The outline
    // width stays 3 at either size.
    CirclePath(cr, x, y, r);
    FillAndStroke(cr, FromHex(0xC8302C), FromHex(0x7E1712), 3.0);
    for (const auto& [dx, dy] :
         {std::pair{-0.33, -0.27}, std::pair{0.33, 0.13}, std::pair{-0.13, 0.47}}) {
        CirclePath(cr, x + dx * r, y + dy * r, r * 0.15);
        SetSource(cr, FromHex(0xF07A5A));
        cairo_fill(cr);
    }
}

// Only a stroke, no fill: 6.5 wide around radius 9 it covers 5.75 to 12.25, and what lies beneath
// shows through the hole.
void Olive(cairo_t* cr, double x, double y) {
    CirclePath(cr, x, y, 9.0);
    SetSource(cr, FromHex(0x262626));
    cairo_set_line_width(cr, 6.5);
    cairo_stroke(cr);
}

void Mushroom(cairo_t* cr, double x, double y, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    // With y pointing down, the sweep from pi to 2 pi is the upper half of the circle. It ends at
    // the right edge of the cap, and the lines then trace the stem and come back to the cap's flat
    // underside, so cap and stem are one outline.
    cairo_arc(cr, 0.0, 2.0, 14.0, kPi, 2.0 * kPi);
    cairo_line_to(cr, 5.0, 2.0);
    cairo_line_to(cr, 5.0, 13.0);
    cairo_line_to(cr, -5.0, 13.0);
    cairo_line_to(cr, -5.0, 2.0);
    cairo_close_path(cr);
    FillAndStroke(cr, FromHex(0xF1E2C6), FromHex(0x8C6A45), 3.0);
    cairo_restore(cr);
}

// Two mirrored curves meet in points at x = -13 and 13, so the leaf's length lies along the given
// angle. The control points at 10 give a real half-width of 7.5.
void Basil(cairo_t* cr, double x, double y, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    cairo_move_to(cr, -13.0, 0.0);
    cairo_curve_to(cr, -6.0, -10.0, 6.0, -10.0, 13.0, 0.0);
    cairo_curve_to(cr, 6.0, 10.0, -6.0, 10.0, -13.0, 0.0);
    cairo_close_path(cr);
    FillAndStroke(cr, FromHex(0x3F9F48), FromHex(0x1D5A24), 2.5);
    cairo_restore(cr);
}

void PepperStrip(cairo_t* cr, double x, double y, double angle, Rgb colour) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    // The arc's centre sits 10 below the slot point, so the strip itself runs from y = -4 at its
    // crown to about 3.6 at its ends and straddles the slot. Centring the arc on the slot would
    // push the strip off to one side.
    cairo_arc(cr, 0.0, 10.0, 14.0, kPi * 1.15, kPi * 1.85);
    SetSource(cr, Darken(colour, 0.4));
    cairo_set_line_width(cr, 9.0);
    cairo_stroke_preserve(cr);
    SetSource(cr, colour);
    cairo_set_line_width(cr, 5.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Pineapple(cairo_t* cr, double x, double y, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    // The square is centred on the origin, so turning it does not move it off its slot.
    RoundedRectPath(cr, -9.0, -9.0, 18.0, 18.0, 4.0);
    FillAndStroke(cr, FromHex(0xFFE066), FromHex(0xB08A10), 2.5);
    cairo_restore(cr);
}

void CheeseBlob(cairo_t* cr, double x, double y) {
    // The blob's x is passed a second time as the last argument, so the wavy edge depends on where
    // the blob sits as well as on its size.
    WavyCirclePath(cr, x, y, 15.0, 3.0, 6, x);
    SetSource(cr, FromHex(0xFFE9A8), 0.95);
    cairo_fill(cr);
}

// Which topping sits in each of the six slots around the rim, per tier, one letter a slot:
// Cheese, Pepperoni, Olive, Mushroom, Basil, pepper Strips, pineApple, saLami.
enum class Topping { Cheese, Pepperoni, Olive, Mushroom, Basil, Pepper, Pineapple, Salami };
// Row tier - 1 belongs to a tier, and character n of the row to slot n. The length 11 has to
// follow kTierCount: with more tiers and no new row, the lookup would run past the end. A row may
// be longer or shorter than six, but DrawPizzaBody spaces slots 60 degrees apart, so a seventh
// would land on the first.
constexpr std::array<std::string_view, 11> kToppings = {
    "CCCCCC", "PPPPPP", "OOOOOO", "MMMMMM", "BBBBBB", "POPOPO",
    "SSSSSS", "AAAAAA", "MBMBMB", "LOLOLO", "PMOBAS",
};

// S stands for pepper strips and L for salami, because P is taken by pepperoni. 'C' has no case of
// its own: it reaches cheese through the default, as would any letter not listed.
Topping ToppingOf(char letter) {
    switch (letter) {
        case 'P':
            return Topping::Pepperoni;
        case 'O':
            return Topping::Olive;
        case 'M':
            return Topping::Mushroom;
        case 'B':
            return Topping::Basil;
        case 'S':
            return Topping::Pepper;
        case 'A':
            return Topping::Pineapple;
        case 'L':
            return Topping::Salami;
        default:
            return Topping::Cheese;
    }
}

// angle is the slot's direction from the pizza's centre. Round toppings ignore it; the others are
// turned by it, so they follow the rim around the pizza.
void DrawTopping(cairo_t* cr, Topping topping, double x, double y, double angle, int slot) {
    switch (topping) {
        case Topping::Cheese:
            CheeseBlob(cr, x, y);
            break;
        case Topping::Pepperoni:
            Pepperoni(cr, x, y);
            break;
        case Topping::Olive:
            Olive(cr, x, y);
            break;
        case Topping::Mushroom:
            // The mushroom is drawn with its cap towards local up, which is -90 degrees. The extra
            // quarter turn cancels that, so the cap faces the rim and the stem the centre.
            Mushroom(cr, x, y, angle + kPi / 2.0);
            break;
        case Topping::Basil:
            Basil(cr, x, y, angle);
            break;
        case Topping::Pepper:
            // Strips alternate in colour by slot, green in even slots and yellow in odd ones. A
            // tier with strips in all six slots shows three of each; the last tier's single strip
            // is in slot 5, so it is yellow.
            PepperStrip(cr, x, y, angle, slot % 2 == 0 ? FromHex(0x3FA34D) : FromHex(0xF2C230));
            break;
        case Topping::Pineapple:
            Pineapple(cr, x, y, angle);
            break;
        case Topping::Salami:
            Pepperoni(cr, x, y, 20.0);
            break;
    }
}

// ----- braai -----

// How each tier's coil is dressed.
enum class Dressing {
    None,
    Mustard,
    Grill,
    Herbs,
    Ketchup,
    Tight,
    Onion,
    Cheese,
    Chilli,
    Both,
    Sesame
};
// Indexed by tier - 1, like kToppings, and tied to the tier count in the same way. The order
// matters beyond the topping itself: Tight also sets the number of turns and Grill replaces the
// faint grill marks, both in DrawSausageBody.
constexpr std::array<Dressing, 11> kDressings = {
    Dressing::None,    Dressing::Mustard, Dressing::Grill, Dressing::Herbs,
    Dressing::Ketchup, Dressing::Tight,   Dressing::Onion, Dressing::Cheese,
    Dressing::Chilli,  Dressing::Both,    Dressing::Sesame};

// Strokes one spiral three times: dark for the edge, base for the skin, then a light line for the
// shine. The caller must have clipped to the body, since the outermost turn is wider than the room
// left at the rim.
void Coil(cairo_t* cr, int tier, Rgb base, double turns) {
    constexpr double kInner = 10.0;
    constexpr double kOuter = 116.0;
    // Turns the whole coil by 0.7 radians per tier, so the inner and outer ends sit in different
    // places from tier to tier.
    const double start = 0.7 * tier;
    // Only builds the path. A positive inset pulls the whole curve towards the centre by that much
    // without changing its turns.
    auto spiral = [&](double inset) {
        cairo_new_path(cr);
        constexpr int kSteps = 480;
        for (int i = 0; i <= kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps;
            const double angle = start + 2.0 * kPi * turns * t;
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
    // The stroke is exactly as wide as the distance between neighbouring turns, so the turns touch
    // and leave no gap. With 2 turns the tube is 53 wide, with 3.6 it is about 29.4.
    const double tube = (kOuter - kInner) / turns;
    spiral(0.0);
    SetSource(cr, Darken(base, 0.55));
    cairo_set_line_width(cr, tube);
    cairo_stroke(cr);
    spiral(0.0);
    SetSource(cr, base);
    // Five units narrower than the dark stroke below, so 2.5 units of dark remain on each side and
    // a 5-unit line parts neighbouring turns.
    cairo_set_line_width(cr, tube - 5.0);
    cairo_stroke(cr);
    // The shift is a share of the tube's width, which keeps the shine on the tube whatever the
    // number of turns: at 3.6 turns it is about 6.5, well within the half-width of 14.7.
    spiral(tube * 0.22);
    SetSource(cr, Lighten(base, 0.45), 0.7);
    cairo_set_line_width(cr, 5.0);
    cairo_stroke(cr);
}

// Three parallel bars, 66 apart and turned together about the centre. They run past the body on
// both sides and rely on the caller's clip for their ends.
void GrillMarks(cairo_t* cr, double angle, double alpha) {
    for (const double offset : {-66.0, 0.0, 66.0}) {
        cairo_save(cr);
        cairo_rotate(cr, angle);
        cairo_new_path(cr);
        cairo_move_to(cr, -130.0, offset);
        cairo_line_to(cr, 130.0, offset);
        cairo_restore(cr);
        SetSource(cr, FromHex(0x2A140A), alpha);
        cairo_set_line_width(cr, 10.0);
        cairo_stroke(cr);
    }
}

void Dress(cairo_t* cr, Dressing dressing, int tier) {
    const std::uint64_t seed = 0xB2A10000ULL + static_cast<std::uint64_t>(tier);
    const Rgb mustard = FromHex(0xF4C21B);
    const Rgb ketchup = FromHex(0xD7261E);
    switch (dressing) {
        // These two add nothing on top. The tight tier stands out by its extra turns, chosen
        // before the coil is drawn.
        case Dressing::None:
        case Dressing::Tight:
            break;
        case Dressing::Mustard:
            Drizzle(cr, 0.0, 16.0, 8, mustard, 8.0);
            break;
        case Dressing::Grill:
            GrillMarks(cr, kPi / 4.0, 0.45);
            break;
        case Dressing::Herbs:
            Scatter(seed, 30, 20.0, 112.0, [&](double x, double y, double a) {
                // Here the longer radius is the local x axis, so the flecks point away from the
                // centre.
                Ellipse(cr, x, y, 5.0, 2.4, a);
                SetSource(cr, FromHex(0x2F8F2F));
                cairo_fill(cr);
            });
            break;
        case Dressing::Ketchup:
            Drizzle(cr, -20.0, 16.0, 7, ketchup, 8.0);
            break;
        case Dressing::Onion:
            Scatter(seed, 5, 50.0, 96.0, [&](double x, double y, double) {
                CirclePath(cr, x, y, 14.0);
                SetSource(cr, FromHex(0xF6EEDC), 0.95);
                cairo_set_line_width(cr, 5.0);
                cairo_stroke(cr);
            });
            break;
        case Dressing::Cheese:
            Scatter(seed, 6, 40.0, 96.0, [&](double x, double y, double) { CheeseBlob(cr, x, y); });
            break;
        case Dressing::Chilli:
            Scatter(seed, 7, 40.0, 100.0, [&](double x, double y, double) {
                CirclePath(cr, x, y, 10.0);
                SetSource(cr, ketchup);
                cairo_set_line_width(cr, 5.0);
                cairo_stroke(cr);
                CirclePath(cr, x + 2.0, y, 2.5);
                SetSource(cr, FromHex(0xFFE7A0));
                cairo_fill(cr);
            });
            break;
        case Dressing::Both:
            // The zigzags' centre lines keep to -48 to -20 and 20 to 48, so the two sauces stay
            // apart in the middle.
            Drizzle(cr, -34.0, 14.0, 8, mustard, 7.0);
            Drizzle(cr, 34.0, 14.0, 8, ketchup, 7.0);
            break;
        case Dressing::Sesame:
            Scatter(seed, 40, 20.0, 112.0, [&](double x, double y, double a) {
                Ellipse(cr, x, y, 4.0, 2.2, a);
                SetSource(cr, FromHex(0xFFF3D6));
                cairo_fill(cr);
            });
            break;
    }
}

}  // namespace

// The skin must come first, as it is opaque and would cover the marking. The stem is not part of
// this layer.
void DrawFruitBody(cairo_t* cr, int tier, Rgb base) {
    FillBody(cr, base, 0.12, 0.24);
    FruitMarking(cr, tier, base);
}

// Starts inside the body at y = -104 and rises past the rim at -120.5, so it must be drawn without
// the body clip or its top would be cut off. The leaf comes second and covers part of the stem.
void StemAndLeaf(cairo_t* cr) {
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
    FillAndStroke(cr, FromHex(0x63C25A), FromHex(0x2A6B28), 4.0);
}

// Paints from the bottom up: crust, crust flecks, sauce, slice cuts, toppings. Each layer covers
// part of the one before, so the order decides what shows. tier must already be checked to be 1 to
// 11, because the table lookup does not check it.
void DrawPizzaBody(cairo_t* cr, int tier, Rgb base) {
    // The gradient begins at radius 92 because the sauce hides nearly everything inside that. The
    // whole change from light to dark is spent on the ring that stays visible.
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
    cairo_pattern_t* sauce = cairo_pattern_create_radial(0.0, 0.0, 10.0, 0.0, 0.0, 104.0);
    AddStop(sauce, 0.0, Lighten(base, 0.08));
    AddStop(sauce, 0.3, base);
    AddStop(sauce, 1.0, Darken(base, 0.08));
    WavyCirclePath(cr, 0.0, 0.0, 99.0, 3.5, 11, 0.4 * tier);
    cairo_set_source(cr, sauce);
    // The path is kept for the sauce's edge line below. The pattern can be released while it is
    // still the source, since the context holds its own reference.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sauce);
    SetSource(cr, Darken(base, 0.3));
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);

    // Slice cuts.
    for (int i = 0; i < 6; ++i) {
        // Cuts fall at 30, 90, 150 degrees and so on. They reach radius 118, across the sauce and
        // into the crust, but stop just short of the rim.
        const double angle = kPi / 6.0 + kPi * i / 3.0;
        cairo_new_path(cr);
        cairo_move_to(cr, 0.0, 0.0);
        cairo_line_to(cr, 118.0 * std::cos(angle), 118.0 * std::sin(angle));
        SetSource(cr, Darken(base, 0.45), 0.35);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
    }

    const std::string_view slots = kToppings[static_cast<std::size_t>(tier - 1)];
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        // Slot 0 starts at the top, as -90 degrees points up when y points down, and each tier
        // turns the ring by another 7 degrees. For tier 1 that is -83 degrees, which puts the
        // first topping at about (9.5, -77.4).
        const double angle = (60.0 * static_cast<double>(slot) - 90.0 + 7.0 * tier) * kPi / 180.0;
        DrawTopping(cr, ToppingOf(slots[slot]), 78.0 * std::cos(angle), 78.0 * std::sin(angle),
                    angle, static_cast<int>(slot));
    }
}

void DrawSausageBody(cairo_t* cr, int tier, Rgb base) {
    // The coil fills the disc to the rim; a darker shade shows between its turns.
    CirclePath(cr, 0.0, 0.0, kBodyRadius);
    SetSource(cr, Darken(base, 0.35));
    cairo_fill(cr);

    const Dressing dressing = kDressings[static_cast<std::size_t>(tier - 1)];
    // Opens the clip that holds the coil, grill marks and dressing; the restore at the end closes
    // it.
    ClipToBody(cr);
    // Turns step up and down so neighbours never coil alike; the tight tier winds most.
    const double turns = dressing == Dressing::Tight ? 3.6 : 2.0 + 0.5 * (tier % 3);
    Coil(cr, tier, base, turns);
    // Faint marks go under the dressing so that sauces lie over them. The grill tier skips them
    // because Dress gives it stronger ones at another angle.
    if (dressing != Dressing::Grill) {
        GrillMarks(cr, -kPi / 5.0, 0.22);
    }
    Dress(cr, dressing, tier);
    cairo_restore(cr);
}

}  // namespace artgen::food
