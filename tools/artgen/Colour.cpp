/*
 * Converts and blends colours and passes them to Cairo as sources or gradient stops.
 */
#include "Colour.h"

namespace artgen {

// Bits above the low 24 are ignored. 0xFF9226 gives 255/255 = 1.0, 146/255 = about 0.573 and
// 38/255 = about 0.149.
Rgb FromHex(std::uint32_t hex) {
    return Rgb{static_cast<double>((hex >> 16U) & 0xFFU) / 255.0,
               static_cast<double>((hex >> 8U) & 0xFFU) / 255.0,
               static_cast<double>(hex & 0xFFU) / 255.0};
}

// t is not clamped, so values outside 0..1 run past the two colours. Darkening a channel of 0.8 by
// 0.25 gives 0.6; lightening it gives 0.85.
Rgb Mix(Rgb a, Rgb b, double t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Darken(Rgb c, double amount) {
    return Mix(c, Rgb{0.0, 0.0, 0.0}, amount);
}

Rgb Lighten(Rgb c, double amount) {
    return Mix(c, Rgb{1.0, 1.0, 1.0}, amount);
}

double Luma(Rgb c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

void SetSource(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void FillAndStroke(cairo_t* cr, Rgb fill, Rgb line, double width) {
    SetSource(cr, fill);
    cairo_fill_preserve(cr);
    SetSource(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void AddStop(cairo_pattern_t* pattern, double offset, Rgb c, double alpha) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, alpha);
}

}  // namespace artgen
