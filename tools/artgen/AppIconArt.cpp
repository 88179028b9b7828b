/*
 * Paints an outlined gradient plate, then one or two foods over it, placing everything in
 * fractions of the size.
 */
#include "AppIconArt.h"

#include "Colour.h"
#include "FoodArt.h"
#include "Shapes.h"

namespace artgen {

void DrawAppIcon(cairo_t* cr, double size) {
    const double inset = size * 0.04;
    const double side = size - 2.0 * inset;
    RoundedRectPath(cr, inset, inset, side, side, side * 0.22);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, inset, 0, inset + side);
    AddStop(sky, 0.0, FromHex(0xFFEBCB));
    AddStop(sky, 1.0, FromHex(0xFFB877));
    cairo_set_source(cr, sky);
    // Keeps the path, which the stroke below needs for the outline.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    SetSource(cr, FromHex(0xC86B2A));
    // From 0.75 at size 16 to 8.5 at 512; the constant half matters most on small icons.
    cairo_set_line_width(cr, size / 64.0 + 0.5);
    cairo_stroke(cr);
    if (size <= 32.0) {
        DrawFood(cr, Family::Endless, 6, size * 0.5, size * 0.52, size * 0.36);
        return;
    }
    DrawFood(cr, Family::Endless, 3, size * 0.33, size * 0.34, size * 0.2);
    DrawFood(cr, Family::Endless, 7, size * 0.58, size * 0.6, size * 0.3);
}

}  // namespace artgen
