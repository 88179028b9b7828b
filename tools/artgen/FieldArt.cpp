/*
 * Draws the play field's pieces as Cairo vector shapes. The glow, danger line, lid, container and
 * posts take their proportions from the width and height passed in. The backdrop, bunting and
 * tablecloth instead scale the context to fixed units first, so their layout numbers hold at any
 * picture size. Patterned pieces fill a base shape, clip to it, paint the pattern and then lift
 * the clip with cairo_restore. The doodle helpers draw around the origin and rely on the backdrop
 * to set position, tilt, colour and line style.
 */
#include "FieldArt.h"

#include <array>
#include <cmath>
#include <numbers>

#include "Colour.h"
#include "Shapes.h"
#include "base/SeededRandom.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;

void DoodleFruit(cairo_t* cr) {
    CirclePath(cr, 0, 4, 22);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -18);
    cairo_curve_to(cr, 0, -26, 4, -30, 8, -32);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 4, -24);
    cairo_curve_to(cr, 12, -34, 22, -32, 26, -26);
    cairo_curve_to(cr, 18, -20, 10, -20, 4, -24);
    cairo_stroke(cr);
}

void DoodleSlice(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, -24, -22);
    cairo_curve_to(cr, -8, -30, 8, -30, 24, -22);
    cairo_line_to(cr, 0, 28);
    cairo_close_path(cr);
    cairo_stroke(cr);
    CirclePath(cr, -6, -10, 5);
    cairo_stroke(cr);
    CirclePath(cr, 7, 4, 4);
    cairo_stroke(cr);
}

// A single thick stroke makes the body: the arc runs from -135 to -45 degrees around (0, 30),
// rising from about y = 2 at the ends to y = -10 in the middle. The wide line is set between save
// and restore so that the next doodle gets the caller's width back.
void DoodleSausage(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_arc(cr, 0, 30, 40, -kPi * 0.75, -kPi * 0.25);
    cairo_save(cr);
    cairo_set_line_width(cr, 16);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
}

void DoodleStar(cairo_t* cr) {
    StarPath(cr, 0, 0, 20, 9, 5);
    cairo_stroke(cr);
}

}  // namespace

void DrawHeightLimit(cairo_t* cr, double width, double height) {
    // A soft red glow band, strongest on its middle line and gone at its edges and ends.
    const Rgb red = FromHex(0xFF2A2A);
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, height);
    AddStop(band, 0.0, red, 0.0);
    AddStop(band, 0.3, red, 0.5);
    AddStop(band, 0.5, FromHex(0xFF5040), 1.0);
    AddStop(band, 0.7, red, 0.5);
    AddStop(band, 1.0, red, 0.0);
    cairo_pattern_t* ends = cairo_pattern_create_linear(0, 0, width, 0);
    AddStop(ends, 0.0, red, 0.0);
    AddStop(ends, 0.06, red, 1.0);
    AddStop(ends, 0.94, red, 1.0);
    AddStop(ends, 1.0, red, 0.0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source(cr, band);
    // The mask multiplies the band's alpha by that of ends; only the alpha of ends matters, not
    // its red. On the middle line, 3% in from the left, that gives 1.0 * 0.5 = 0.5.
    cairo_mask(cr, ends);
    cairo_pattern_destroy(ends);
    cairo_pattern_destroy(band);
}

void DrawDangerLine(cairo_t* cr, double width, double height) {
    // Red and white stripes in a dark-edged band: reads as "do not cross" over any food.
    RoundedRectPath(cr, 2, 2, width - 4, height - 4, height * 0.45);
    SetSource(cr, FromHex(0xE0262E));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // The clip keeps the slanted stripes inside the rounded band until the restore below.
    cairo_clip_preserve(cr);
    const double stripe = height * 1.6;
    // Starts one height to the left so that a leaning stripe already covers the top left corner.
    // The period is 1.6 heights and each stripe is 0.8 wide, so red and white share the band
    // equally: with a height of 40, stripes 32 wide start at -40, 24, 88 and so on.
    for (int i = 0; - height + i * stripe < width + height; ++i) {
        const double x = -height + i * stripe;
        cairo_new_path(cr);
        cairo_move_to(cr, x, height);
        cairo_line_to(cr, x + height * 0.8, height);
        cairo_line_to(cr, x + height * 1.6, 0);
        cairo_line_to(cr, x + height * 0.8, 0);
        cairo_close_path(cr);
        SetSource(cr, FromHex(0xFFFFFF), 0.92);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    SetSource(cr, FromHex(0x5A0A0E));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void DrawLid(cairo_t* cr, double width, double height) {
    RoundedRectPath(cr, 2, 2, width - 4, height - 4, height * 0.3);
    SetSource(cr, FromHex(0xFFC83D));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    const double stripe = height * 1.2;
    // Same scheme as the danger line with tighter stripes: a period of 1.2 heights and a stripe of
    // 0.6, again half and half.
    for (int i = 0; - height + i * stripe < width + height; ++i) {
        const double x = -height + i * stripe;
        cairo_new_path(cr);
        cairo_move_to(cr, x, height);
        cairo_line_to(cr, x + height * 0.6, height);
        cairo_line_to(cr, x + height * 1.2, 0);
        cairo_line_to(cr, x + height * 0.6, 0);
        cairo_close_path(cr);
        SetSource(cr, FromHex(0x2B2118), 0.9);
        cairo_fill(cr);
    }
    // A pale strip over both stripe colours, still inside the clip, gives the bar a shine along
    // its upper part.
    cairo_rectangle(cr, 0, 4, width, height * 0.2);
    SetSource(cr, FromHex(0xFFFFFF), 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
    SetSource(cr, FromHex(0x3A2A10));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void DrawContainer(cairo_t* cr, double width, double height) {
    const double radius = width * 0.06;
    RoundedRectPath(cr, 3, 3, width - 6, height - 6, radius);
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, 0, 0, height);
    AddStop(glass, 0.0, FromHex(0xFFFFFF), 0.18);
    AddStop(glass, 1.0, FromHex(0xFFF4E8), 0.34);
    cairo_set_source(cr, glass);
    cairo_fill_preserve(cr);
    // The context holds its own reference to a pattern set as source, so ours can be dropped once
    // the fill is done.
    cairo_pattern_destroy(glass);

    cairo_save(cr);
    cairo_clip_preserve(cr);
    // Faint tiles.
    const double tile = width / 12.0;
    SetSource(cr, FromHex(0xFFFFFF), 0.16);
    cairo_set_line_width(cr, 2);
    for (int i = 1; i * tile < width; ++i) {
        const double x = i * tile;
        cairo_new_path(cr);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, height);
        cairo_stroke(cr);
    }
    for (int i = 1; i * tile < height; ++i) {
        const double y = i * tile;
        cairo_new_path(cr);
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, width, y);
        cairo_stroke(cr);
    }
    // Glass reflections.
    cairo_new_path(cr);
    RoundedRectPath(cr, width * 0.06, height * 0.05, width * 0.035, height * 0.6, width * 0.02);
    SetSource(cr, FromHex(0xFFFFFF), 0.28);
    cairo_fill(cr);
    RoundedRectPath(cr, width * 0.12, height * 0.05, width * 0.012, height * 0.35, width * 0.006);
    SetSource(cr, FromHex(0xFFFFFF), 0.22);
    cairo_fill(cr);
    cairo_restore(cr);

    cairo_new_path(cr);
    // Cairo's save and restore do not cover the path, and the tiles and reflections have used it
    // up, so the outline is built again. Drawing it after the restore also keeps the clip from
    // cutting off the outer half of the stroke.
    RoundedRectPath(cr, 3, 3, width - 6, height - 6, radius);
    SetSource(cr, FromHex(0xFFFFFF), 0.55);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

void DrawWall(cairo_t* cr, double width, double height) {
    const double radius = width * 0.25;
    RoundedRectPath(cr, 2, 2, width - 4, height - 4, radius);
    cairo_pattern_t* wood = cairo_pattern_create_linear(0, 0, width, 0);
    AddStop(wood, 0.0, FromHex(0xD9A066));
    AddStop(wood, 0.45, FromHex(0xC0834A));
    AddStop(wood, 1.0, FromHex(0x94592B));
    cairo_set_source(cr, wood);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(wood);

    cairo_save(cr);
    cairo_clip_preserve(cr);
    // Grain: gentle waves along the length.
    SetSource(cr, FromHex(0x6E3F1C), 0.3);
    cairo_set_line_width(cr, 2.5);
    for (const double x : {0.28, 0.5, 0.72}) {
        cairo_new_path(cr);
        for (int i = 0; i <= 64; ++i) {
            const double y = height * i / 64.0;
            // Each grain line makes three full waves over the height, swinging 5% of the width
            // either way. The x * 9 term shifts the phase, so the three lines do not run in
            // parallel.
            const double dx = std::sin(y / height * 2 * kPi * 3 + x * 9) * width * 0.05;
            if (i == 0) {
                cairo_move_to(cr, width * x + dx, y);
            } else {
                cairo_line_to(cr, width * x + dx, y);
            }
        }
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, width * 0.12, 0, width * 0.12, height);
    SetSource(cr, FromHex(0xFFFFFF), 0.18);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    RoundedRectPath(cr, 2, 2, width - 4, height - 4, radius);
    SetSource(cr, FromHex(0x5C3519));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void DrawBackground(cairo_t* cr, double width, double height) {
    // Drawn in field units whatever the picture's pixels: the picture covers the field and the
    // most the screen may show past it (kBackdropWidth x kBackdropHeight, the field centred).
    cairo_save(cr);
    cairo_scale(cr, width / kBackdropWidth, height / kBackdropHeight);
    const double w = kBackdropWidth;
    const double h = kBackdropHeight;
    // With the current constants the field starts at (60, 480) in backdrop units, and the
    // tablecloth's line falls at 480 + 1920 * 0.84 = 2092.8.
    const double fieldLeft = (kBackdropWidth - kFieldWidth) / 2;
    const double fieldTop = (kBackdropHeight - kFieldHeight) / 2;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    AddStop(sky, 0.0, FromHex(0xFFEFD6));
    AddStop(sky, fieldTop / h, FromHex(0xFFEBCB));
    AddStop(sky, (fieldTop + kFieldHeight * 0.6) / h, FromHex(0xFFDDB6));
    AddStop(sky, 1.0, FromHex(0xFFCFA0));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    // The seed is fixed, and the bubbles and doodles share one generator. Changing the number of
    // bubbles or the draws per bubble therefore also changes every doodle's tilt. Each draw has
    // its own statement or call, which fixes the order in which values are taken.
    base::SeededRandom random(0xBAC6U);
    // Soft bubbles, above the tablecloth.
    const double clothTop = fieldTop + kFieldHeight * kClothTop;
    for (int i = 0; i < 30; ++i) {
        const double x = random.Uniform(0.0, w);
        const double y = random.Uniform(0.0, clothTop);
        const double r = random.Uniform(30.0, 150.0);
        CirclePath(cr, x, y, r);
        SetSource(cr, FromHex(0xFFFFFF), random.Uniform(0.1, 0.22));
        cairo_fill(cr);
    }

    // Food doodles on a staggered grid, laid out from the field's top left.
    constexpr double kStep = 180;
    SetSource(cr, FromHex(0xC0662E), 0.13);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Negative rows carry the grid above the field: 480 / 180 rounds up to 3, so the first row is
    // -3, at y = 480 + 60 - 540 = 0. The last is row 8, at y = 1980.
    const int firstRow = -static_cast<int>(std::ceil(fieldTop / kStep));
    for (int row = firstRow; fieldTop + 60 + row * kStep < clothTop; ++row) {
        const double y = fieldTop + 60 + row * kStep;
        // Odd rows sit 90 units, half a step, further right. In C++ -3 % 2 is -1, so 2 is added
        // before the second remainder to make negative odd rows count as odd. Starting two steps
        // to the left lets doodles run off the edge.
        const double left = fieldLeft + ((row % 2 + 2) % 2 == 0 ? 60 : 150) - 2 * kStep;
        for (int column = 0; left + column * kStep < w + kStep; ++column) {
            const double x = left + column * kStep;
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, random.Uniform(-0.5, 0.5));
            // Moving one column changes the kind by 3 modulo 4, so neighbours in a row differ and
            // all four kinds take turns. The added 4 again handles negative rows: row -3, column 0
            // gives -3 + 4 = 1, a slice.
            switch (((row + column * 3) % 4 + 4) % 4) {
                case 0:
                    DoodleFruit(cr);
                    break;
                case 1:
                    DoodleSlice(cr);
                    break;
                case 2:
                    DoodleSausage(cr);
                    break;
                default:
                    DoodleStar(cr);
                    break;
            }
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
}

void DrawBunting(cairo_t* cr, double width, double height) {
    cairo_save(cr);
    cairo_scale(cr, width / kBackdropWidth, height / kBuntingHeight);
    const double w = kBackdropWidth;
    // In the food colours, one flag every 90 units as across the field.
    constexpr std::array<std::uint32_t, 6> kFlags = {0xE8423F, 0xFF9226, 0xFFD43B,
                                                     0x2BB673, 0x33B5E5, 0x9B4DE0};
    constexpr double kFlag = 90;
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 20);
    cairo_curve_to(cr, w * 0.33, 60, w * 0.66, 60, w, 20);
    SetSource(cr, FromHex(0x8A5A36), 0.7);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // Only whole flags are hung and the remainder is split between the ends: 1200 / 90 gives 13
    // flags, leaving 30 units, so the first slot starts at 15.
    const int flags = static_cast<int>(w / kFlag);
    const double start = (w - flags * kFlag) / 2;
    for (int i = 0; i < flags; ++i) {
        const double x = start + kFlag * i + kFlag * 0.1;
        const double t = (x + kFlag * 0.4) / w;
        // Height of the string at x (the curve above, evaluated as a parabola).
        const double top = 20 + 4 * 30 * t * (1 - t);
        cairo_new_path(cr);
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x + kFlag * 0.8, top);
        cairo_line_to(cr, x + kFlag * 0.4, top + kFlag * 0.9);
        cairo_close_path(cr);
        SetSource(cr, FromHex(kFlags[static_cast<std::size_t>(i) % kFlags.size()]), 0.75);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void DrawTablecloth(cairo_t* cr, double width, double height) {
    cairo_save(cr);
    cairo_scale(cr, width / kBackdropWidth, height / kClothHeight);
    const double w = kBackdropWidth;
    const double h = kClothHeight;
    // Gingham with a scalloped edge, the checks on the field's grid: 18 across the field.
    const double check = kFieldWidth / 18.0;
    const double scallop = check;
    const double edge = scallop / 2;  // the scallops' line, their tops at 0
    const double offset = (kBackdropWidth - kFieldWidth) / 2;
    // The grid starts from the field's left edge, so -1 adds the column that covers the 60 units
    // of backdrop to its left.
    const int first = -static_cast<int>(std::ceil(offset / scallop));
    // The scallops' edge from left to right, on from the current point (a move when none).
    const auto scallops = [&] {
        if (cairo_has_current_point(cr)) {
            cairo_line_to(cr, 0, edge);
        } else {
            cairo_move_to(cr, 0, edge);
        }
        for (int i = first; offset + i * scallop < w; ++i) {
            // With y pointing down, going from pi to 2 pi passes over the top, so each arc bulges
            // upward and ends where the next begins.
            cairo_arc(cr, offset + (i + 0.5) * scallop, edge, scallop / 2, kPi, 2 * kPi);
        }
    };
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h);
    scallops();
    cairo_line_to(cr, w, edge);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    SetSource(cr, FromHex(0xFFF6EE));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // Unlike the preserving clip used for other pieces, this one also clears the path, so the
    // check rectangles start from an empty one.
    cairo_clip(cr);
    SetSource(cr, FromHex(0xE0474C), 0.45);
    for (int i = first; offset + 2 * i * check < w; ++i) {
        cairo_rectangle(cr, offset + 2 * i * check, 0, check, h);
        cairo_fill(cr);
    }
    // Columns and rows are both translucent, which makes the gingham: one coat has alpha 0.45, a
    // crossing has 1 - 0.55 * 0.55 = about 0.70, and squares with neither stay cream.
    for (int i = 0; 2 * i * check < h; ++i) {
        cairo_rectangle(cr, 0, 2 * i * check, w, check);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    // The path is empty here, so the edge begins with a move, and only the scallops are stroked,
    // not the cloth's sides or bottom.
    scallops();
    SetSource(cr, FromHex(0xB8343A), 0.8);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace artgen
