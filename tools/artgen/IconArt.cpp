/*
 * Draws a fixed set of small pictures by name, each laid out in a 128 by 128 box and scaled to the
 * size asked for. DrawIcon finds the name in a table, sets up the scale and round line ends, and
 * runs the matching function. That function describes its parts once, and TwoPass runs them twice:
 * the first run lays down dark outlines, the second puts the colours on top, with Fill and Line
 * choosing by the pass flag. Lettering, pips and other inner details appear only in the second
 * run. DrawGreyIcon builds on DrawIcon, using the finished picture as its own mask to wash the
 * colour out.
 */
#include "IconArt.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

#include "Colour.h"
#include "Shapes.h"
#include "TextArt.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
// The stroke is centred on the path and the fill later covers its inner half, so about 5.5 units
// show outside a filled shape.
constexpr double kOutline = 11.0;
const Rgb kDark = FromHex(0x3A2418);
const Rgb kWhite = FromHex(0xFFFFFF);

// Icons draw every outline first and every fill second, so the outline of one part never
// cuts into another part's fill.
using Parts = std::function<void(bool outline)>;

// parts must build the same shapes on both calls, or fills and outlines will not match. Within the
// second call the order still counts: a later part covers the fill of an earlier one.
void TwoPass(const Parts& parts) {
    parts(true);
    parts(false);
}

// Fills the current path, or strokes its outline on the outline pass.
void Fill(cairo_t* cr, bool outline, Rgb colour = kWhite) {
    // The outline pass ignores colour and uses the dark one. Either branch consumes the path, so
    // the caller must build it again for the next pass or part.
    if (outline) {
        SetSource(cr, kDark);
        cairo_set_line_width(cr, kOutline);
        cairo_stroke(cr);
    } else {
        SetSource(cr, colour);
        cairo_fill(cr);
    }
}

// Strokes the current path as a line of `width`, with the outline around it.
void Line(cairo_t* cr, bool outline, double width, Rgb colour = kWhite) {
    // Widening by kOutline adds 5.5 units on each side, the same border that Fill gives. A line of
    // width 8 is stroked 19 wide in dark, then 8 wide in its colour.
    SetSource(cr, outline ? kDark : colour);
    cairo_set_line_width(cr, outline ? width + kOutline : width);
    cairo_stroke(cr);
}

// Only builds the path, symmetrical about y = 64. dx slides the speaker sideways to make room for
// what stands beside it: Mute moves it 4 left for its cross.
void SpeakerPath(cairo_t* cr, double dx) {
    cairo_new_path(cr);
    cairo_move_to(cr, 20 + dx, 50);
    cairo_line_to(cr, 40 + dx, 50);
    cairo_line_to(cr, 64 + dx, 28);
    cairo_line_to(cr, 64 + dx, 100);
    cairo_line_to(cr, 40 + dx, 78);
    cairo_line_to(cr, 20 + dx, 78);
    cairo_close_path(cr);
}

// The bars lie evenly about x = 64 with 20 units between them. Their outlines take 5.5 from each
// side of that gap, so 9 stay clear.
void Pause(cairo_t* cr) {
    TwoPass([&](bool outline) {
        RoundedRectPath(cr, 32, 26, 22, 76, 6);
        Fill(cr, outline);
        RoundedRectPath(cr, 74, 26, 22, 76, 6);
        Fill(cr, outline);
    });
}

void Play(cairo_t* cr) {
    TwoPass([&](bool outline) {
        cairo_new_path(cr);
        cairo_move_to(cr, 42, 26);
        cairo_line_to(cr, 104, 64);
        cairo_line_to(cr, 42, 102);
        cairo_close_path(cr);
        if (!outline) {
            // Round the corners of the fill too.
            SetSource(cr, kWhite);
            cairo_set_line_width(cr, 8);
            // The stroke reaches 4 units past the triangle, and the round joins set by DrawIcon
            // soften its corners. That leaves about 1.5 of the outline's 5.5 units in view. The
            // path must be preserved because Fill still needs it.
            cairo_stroke_preserve(cr);
        }
        Fill(cr, outline);
    });
}

void Sound(cairo_t* cr) {
    TwoPass([&](bool outline) {
        SpeakerPath(cr, 0);
        Fill(cr, outline);
        // The waves open to the right, about 49 degrees up and down from the middle. Their
        // outlines are 19 wide but only 16 apart, so the dark borders merge and no gap shows
        // between the waves.
        for (const double r : {20.0, 36.0}) {
            cairo_new_path(cr);
            cairo_arc(cr, 66, 64, r, -0.85, 0.85);
            Line(cr, outline, 8);
        }
    });
}

void Mute(cairo_t* cr) {
    const Rgb red = FromHex(0xF0313A);
    TwoPass([&](bool outline) {
        SpeakerPath(cr, -4);
        Fill(cr, outline);
        // Both strokes of the cross go into one path, with a second move_to in between, so a
        // single Line call outlines and colours them together.
        cairo_new_path(cr);
        cairo_move_to(cr, 80, 48);
        cairo_line_to(cr, 108, 80);
        cairo_move_to(cr, 108, 48);
        cairo_line_to(cr, 80, 80);
        Line(cr, outline, 10, red);
    });
}

void Tnt(cairo_t* cr) {
    const Rgb red = FromHex(0xE53935);
    TwoPass([&](bool outline) {
        // Fuse and spark.
        cairo_new_path(cr);
        // The fuse starts at the top edge of the sticks and is drawn before them, so in each pass
        // the sticks lie over its lower end.
        cairo_move_to(cr, 64, 40);
        cairo_curve_to(cr, 66, 24, 80, 22, 90, 18);
        Line(cr, outline, 5, FromHex(0x8A6A4A));
        // The sticks are 24 wide and 26 apart. The 2-unit gaps are filled by the outline pass and
        // never covered, which leaves a thin dark line between sticks. The dark band comes
        // afterwards and lies over all three.
        for (const double x : {26.0, 52.0, 78.0}) {
            RoundedRectPath(cr, x, 40, 24, 70, 8);
            Fill(cr, outline, red);
        }
        RoundedRectPath(cr, 20, 66, 88, 20, 4);
        Fill(cr, outline, FromHex(0x2B2B2B));
        // The label and spark have no outline pass of their own. They come last, once the band's
        // fill is down, so that it cannot hide the letters.
        if (!outline) {
            DrawOutlinedText(cr, "TNT", 64, 76, 17, kWhite, kDark, 0);
            StarPath(cr, 94, 16, 14, 6, 8, 0.2);
            SetSource(cr, FromHex(0xFF9A1E));
            cairo_fill(cr);
            StarPath(cr, 94, 16, 7, 3, 6, 0.4);
            SetSource(cr, FromHex(0xFFF0A0));
            cairo_fill(cr);
        }
    });
}

// Four corner pips, and a centre one for a five.
void DiePips(cairo_t* cr, bool centre) {
    // Works around the origin, so the caller must already have moved and turned the axes to the
    // die's centre. The pips reach 13 + 5.5 = 18.5 from the middle, which fits the smaller die's
    // half-width of 26.
    for (const double x : {-13.0, 13.0}) {
        for (const double y : {-13.0, 13.0}) {
            CirclePath(cr, x, y, 5.5);
        }
    }
    if (centre) {
        CirclePath(cr, 0, 0, 5.5);
    }
    SetSource(cr, kDark);
    cairo_fill(cr);
}

void Random(cairo_t* cr) {
    const Rgb purple = FromHex(0xB27BFF);
    TwoPass([&](bool outline) {
        // Each die has its own save and restore, so the second one's move and turn start from the
        // icon's axes, not from the first die's. The pips are drawn before the restore and so tilt
        // with their die.
        cairo_save(cr);
        cairo_translate(cr, 80, 52);
        cairo_rotate(cr, 0.3);
        RoundedRectPath(cr, -26, -26, 52, 52, 10);
        Fill(cr, outline, purple);
        if (!outline) {
            DiePips(cr, false);
        }
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, 50, 80);
        cairo_rotate(cr, -0.2);
        RoundedRectPath(cr, -30, -30, 60, 60, 12);
        // The white die comes second and covers the corner of the purple one. Both outlines are
        // already down by then, so no dark line is drawn where the two overlap.
        Fill(cr, outline);
        if (!outline) {
            DiePips(cr, true);
        }
        cairo_restore(cr);
    });
}

void Upgrade(cairo_t* cr) {
    TwoPass([&](bool outline) {
        cairo_new_path(cr);
        cairo_move_to(cr, 64, 16);
        cairo_line_to(cr, 104, 60);
        cairo_line_to(cr, 80, 60);
        cairo_line_to(cr, 80, 108);
        cairo_line_to(cr, 48, 108);
        cairo_line_to(cr, 48, 60);
        cairo_line_to(cr, 24, 60);
        cairo_close_path(cr);
        // Fill takes only a flat colour, so the colour pass sets its gradient by hand. It runs
        // from y = 16 to 108, the arrow's tip and foot, so both end colours are reached.
        if (outline) {
            Fill(cr, true);
        } else {
            cairo_pattern_t* green = cairo_pattern_create_linear(0, 16, 0, 108);
            AddStop(green, 0.0, FromHex(0x7CF08A));
            AddStop(green, 1.0, FromHex(0x2E9E44));
            cairo_set_source(cr, green);
            cairo_fill(cr);
            cairo_pattern_destroy(green);
        }
        // Drawn after the arrow in both passes, so the star lies on top where the two come near
        // each other.
        StarPath(cr, 104, 98, 16, 7, 5);
        Fill(cr, outline, FromHex(0xFFD23A));
    });
}

void Leaderboard(cairo_t* cr) {
    const Rgb gold = FromHex(0xFFD23A);
    TwoPass([&](bool outline) {
        // The three steps all end at y = 110 and differ only in their top: 64, 44 and 78. To
        // change a height, move the top and the height together or the feet no longer line up.
        RoundedRectPath(cr, 16, 64, 32, 46, 5);
        Fill(cr, outline);
        RoundedRectPath(cr, 48, 44, 32, 66, 5);
        Fill(cr, outline);
        RoundedRectPath(cr, 80, 78, 32, 32, 5);
        Fill(cr, outline);
        cairo_new_path(cr);
        // The crown's base is 8 units above the middle step. The two 5.5-unit outlines overlap
        // there, so crown and step are joined by solid dark.
        cairo_move_to(cr, 48, 36);
        cairo_line_to(cr, 46, 16);
        cairo_line_to(cr, 56, 26);
        cairo_line_to(cr, 64, 12);
        cairo_line_to(cr, 72, 26);
        cairo_line_to(cr, 82, 16);
        cairo_line_to(cr, 80, 36);
        cairo_close_path(cr);
        Fill(cr, outline, gold);
        if (!outline) {
            DrawOutlinedText(cr, "2", 32, 86, 22, kDark, kDark, 0);
            DrawOutlinedText(cr, "1", 64, 72, 26, kDark, kDark, 0);
            DrawOutlinedText(cr, "3", 96, 95, 20, kDark, kDark, 0);
        }
    });
}

void Retry(cairo_t* cr) {
    TwoPass([&](bool outline) {
        // The arc runs from -63 to 243 degrees, clockwise on screen as y points down. The 54
        // degrees left out are centred on the top.
        constexpr double kFrom = -kPi * 0.35;
        constexpr double kTo = kPi * 1.35;
        cairo_new_path(cr);
        cairo_arc(cr, 64, 66, 36, kFrom, kTo);
        Line(cr, outline, 14);
        // Arrowhead at the start of the arc, pointing along it.
        const double x = 64 + 36 * std::cos(kFrom);
        const double y = 66 + 36 * std::sin(kFrom);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, kFrom - kPi / 2);
        cairo_new_path(cr);
        cairo_move_to(cr, -16, 4);
        cairo_line_to(cr, 20, 4);
        cairo_line_to(cr, 2, -22);
        cairo_close_path(cr);
        cairo_restore(cr);
        Fill(cr, outline);
    });
}

void Home(cairo_t* cr) {
    TwoPass([&](bool outline) {
        // The chimney goes down to y = 52, below the roof's slope, and the house drawn next covers
        // its foot. Both are white and outlined beforehand, so they join without a line between
        // them.
        RoundedRectPath(cr, 80, 24, 14, 28, 3);
        Fill(cr, outline);
        cairo_new_path(cr);
        cairo_move_to(cr, 64, 18);
        cairo_line_to(cr, 112, 60);
        cairo_line_to(cr, 98, 60);
        cairo_line_to(cr, 98, 108);
        cairo_line_to(cr, 30, 108);
        cairo_line_to(cr, 30, 60);
        cairo_line_to(cr, 16, 60);
        cairo_close_path(cr);
        Fill(cr, outline);
        if (!outline) {
            // The door ends at y = 108, level with the foot of the walls, and sits on top of the
            // house fill, so it belongs to the colour pass only.
            RoundedRectPath(cr, 54, 74, 20, 34, 5);
            SetSource(cr, kDark);
            cairo_fill(cr);
        }
    });
}

// A little screen on a stand with "AD" on it.
void Ad(cairo_t* cr) {
    const Rgb blue = FromHex(0x3D7BF0);
    TwoPass([&](bool outline) {
        cairo_new_path(cr);
        // Foot and post come before the screen, so the screen covers the rounded upper end of the
        // post.
        cairo_move_to(cr, 52, 104);
        cairo_line_to(cr, 76, 104);
        Line(cr, outline, 8);
        cairo_new_path(cr);
        cairo_move_to(cr, 64, 92);
        cairo_line_to(cr, 64, 104);
        Line(cr, outline, 8);
        RoundedRectPath(cr, 14, 24, 100, 68, 10);
        Fill(cr, outline);
        if (!outline) {
            // The blue panel sits inside the white one and leaves a frame of 10 units at the sides
            // and 9 above and below.
            RoundedRectPath(cr, 24, 33, 80, 50, 6);
            SetSource(cr, blue);
            cairo_fill(cr);
            DrawOutlinedText(cr, "AD", 64, 58, 30, kWhite, kDark, 0);
        }
    });
}

// A clapperboard: striped bar over a board with a play sign.
void Video(cairo_t* cr) {
    const Rgb board = FromHex(0x2E2E36);
    TwoPass([&](bool outline) {
        cairo_save(cr);
        // Moves the origin to the bar's lower left corner, so the turn lifts its right end by
        // about 16 degrees, like a hinge. The stripes are drawn before the restore and share this
        // tilt.
        cairo_translate(cr, 18, 40);
        cairo_rotate(cr, -0.28);
        RoundedRectPath(cr, 0, -20, 92, 20, 4);
        Fill(cr, outline, kWhite);
        if (!outline) {
            // Each stripe is 12 wide, leans by 8 and starts 22 after the last. The fourth ends at
            // 20 + 66 = 86, inside the 92-wide bar, so no clip is needed.
            for (int i = 0; i < 4; ++i) {
                cairo_new_path(cr);
                cairo_move_to(cr, 8 + i * 22, -20);
                cairo_line_to(cr, 20 + i * 22, -20);
                cairo_line_to(cr, 12 + i * 22, 0);
                cairo_line_to(cr, 0 + i * 22, 0);
                cairo_close_path(cr);
                SetSource(cr, board);
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
        RoundedRectPath(cr, 16, 46, 96, 62, 8);
        Fill(cr, outline, board);
        if (!outline) {
            cairo_new_path(cr);
            cairo_move_to(cr, 54, 60);
            cairo_line_to(cr, 80, 77);
            cairo_line_to(cr, 54, 94);
            cairo_close_path(cr);
            SetSource(cr, kWhite);
            cairo_fill(cr);
        }
    });
}

// A padlock: a shackle over a golden body with a keyhole.
void Lock(cairo_t* cr) {
    const Rgb gold = FromHex(0xE0A526);
    TwoPass([&](bool outline) {
        cairo_new_path(cr);
        // The arc goes over the top from (40, 54) to (88, 54), and the right leg continues from
        // it. The left leg is a separate piece that ends where the arc began. Both legs stop at y
        // = 62, below the body's top edge at 60, so the body drawn next hides their ends.
        cairo_arc(cr, 64, 54, 24, kPi, 2 * kPi);
        cairo_line_to(cr, 88, 62);
        cairo_move_to(cr, 40, 62);
        cairo_line_to(cr, 40, 54);
        Line(cr, outline, 11, FromHex(0xB8BCC6));
        RoundedRectPath(cr, 26, 60, 76, 54, 10);
        Fill(cr, outline, gold);
        if (!outline) {
            CirclePath(cr, 64, 82, 8);
            SetSource(cr, kDark);
            cairo_fill(cr);
            // Filling uses up the path but not the source, so the slot takes the dark colour
            // already set for the round hole.
            RoundedRectPath(cr, 60, 84, 8, 18, 3);
            cairo_fill(cr);
        }
    });
}

// A gear: eight square teeth round a wheel with a hole, for the settings.
void Settings(cairo_t* cr) {
    TwoPass([&](bool outline) {
        cairo_new_path(cr);
        constexpr int kTeeth = 8;
        for (int i = 0; i < kTeeth; ++i) {
            const double a = 2 * kPi * i / kTeeth;
            // One eighth of a turn holds a tooth and its gap. half is about 10 degrees, so a
            // tooth's top spans 20 degrees and its foot about 44.6 of the 45 available:
            // neighbouring teeth almost meet at radius 36.
            const double half = kPi / kTeeth * 0.45;
            // Out along one side of a tooth, across its top, back in.
            for (const auto& [angle, radius] :
                 {std::pair{a - 2.2 * half, 36.0}, std::pair{a - half, 48.0},
                  std::pair{a + half, 48.0}, std::pair{a + 2.2 * half, 36.0}}) {
                const double x = 64 + radius * std::cos(angle);
                const double y = 64 + radius * std::sin(angle);
                // Only the very first point starts the outline. The angle test is needed because
                // the tooth's last point has the same radius of 36.
                if (i == 0 && radius == 36.0 && angle < a) {
                    cairo_move_to(cr, x, y);
                } else {
                    cairo_line_to(cr, x, y);
                }
            }
        }
        cairo_close_path(cr);
        // The hole: drawn the other way round, so the even-odd fill leaves it open.
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 64, 64, 14, 0, -2 * kPi);
        // The rule stays set for the rest of the icon and is put back by the restore in DrawIcon.
        // The outline pass strokes the hole's edge too, so a dark ring shows inside it.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        Fill(cr, outline);
    });
}

// A question mark, for how to play.
void Help(cairo_t* cr) {
    TwoPass([&](bool outline) {
        cairo_new_path(cr);
        // Runs from just below the left side, over the top, to 45 degrees at the lower right,
        // about (79.6, 61.6). The curve picks up from there and bends back to the middle above the
        // dot.
        cairo_arc(cr, 64, 46, 22, kPi * 1.05, kPi * 2.25);
        cairo_curve_to(cr, 76, 66, 64, 66, 64, 80);
        Line(cr, outline, 15);
        CirclePath(cr, 64, 102, 9);
        Fill(cr, outline);
    });
}

// A hand pointing up with its first finger, a touch about to drag: the teaching hint.
void Hand(cairo_t* cr) {
    const Rgb skin = FromHex(0xFFE3C4);
    TwoPass([&](bool outline) {
        // Finger, thumb and fist share one colour, and all outlines come first, so the fills melt
        // into a single hand. The fist is last and covers the base of the other two.
        RoundedRectPath(cr, 50, 10, 24, 70, 12);  // the pointing finger
        Fill(cr, outline, skin);
        cairo_save(cr);  // the thumb, folded in from the left
        cairo_translate(cr, 40, 78);
        cairo_rotate(cr, -0.6);
        RoundedRectPath(cr, -12, -9, 34, 18, 9);
        // The turned path survives the restore, so Fill paints it afterwards in the icon's own
        // axes.
        cairo_restore(cr);
        Fill(cr, outline, skin);
        RoundedRectPath(cr, 42, 56, 56, 62, 18);  // the fist
        Fill(cr, outline, skin);
        if (!outline) {
            // The folded fingers' creases.
            SetSource(cr, kDark);
            cairo_set_line_width(cr, 4);
            // The creases run from x = 78 to 94, right of the pointing finger and within the fist.
            for (const double y : {70.0, 84.0, 98.0}) {
                cairo_new_path(cr);
                cairo_move_to(cr, 78, y);
                cairo_line_to(cr, 94, y);
                cairo_stroke(cr);
            }
        }
    });
}

}  // namespace

// Names must match the table exactly. An unknown one throws before anything is drawn or changed on
// the context. size must be above zero, as cairo puts a context into an error state on a zero
// scale. The save and restore keep the scale, line style and fill rule from reaching the caller.
void DrawIcon(cairo_t* cr, std::string_view name, double size) {
    static const std::pair<std::string_view, void (*)(cairo_t*)> kIcons[] = {
        {"pause", Pause},     {"play", Play},
        {"mute", Mute},       {"sound", Sound},
        {"tnt", Tnt},         {"random", Random},
        {"upgrade", Upgrade}, {"leaderboard", Leaderboard},
        {"retry", Retry},     {"home", Home},
        {"ad", Ad},           {"video", Video},
        {"lock", Lock},       {"settings", Settings},
        {"help", Help},       {"hand", Hand},
    };
    for (const auto& [iconName, draw] : kIcons) {
        if (iconName == name) {
            cairo_save(cr);
            // The drawing functions use 128-unit coordinates throughout, and line widths scale
            // with them: at size 64 the 11-unit outline is stroked 5.5 wide.
            cairo_scale(cr, size / 128.0, size / 128.0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            draw(cr);
            cairo_restore(cr);
            return;
        }
    }
    throw std::invalid_argument("unknown icon '" + std::string(name) + "'");
}

}  // namespace artgen

namespace artgen {

void DrawGreyIcon(cairo_t* cr, std::string_view name, double size) {
    // Sends the drawing to a temporary group, so the icon's own transparency can serve as a mask.
    // Working straight on the target would also grey whatever is behind the icon.
    cairo_push_group(cr);
    DrawIcon(cr, name, size);
    cairo_pattern_t* icon = cairo_pop_group(cr);
    cairo_save(cr);
    cairo_set_source(cr, icon);
    cairo_paint(cr);
    // Only where the icon is: its saturation goes, then a light veil flattens it.
    cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_mask(cr, icon);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The veil covers 45 per cent and so narrows the contrast: in the red channel black rises to
    // about 0.42 and white drops to about 0.97. The operator must be back to OVER before this, or
    // the veil would alter saturation instead of covering.
    cairo_set_source_rgba(cr, 0.93, 0.91, 0.89, 0.45);
    cairo_mask(cr, icon);
    cairo_restore(cr);
    // Popping the group handed over ownership of the pattern, so it is released here after its
    // last use as a mask.
    cairo_pattern_destroy(icon);
}

}  // namespace artgen
