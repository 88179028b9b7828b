#pragma once

#include <cairo.h>

#include <cstdint>

namespace artgen {

// A colour with channels in 0..1, not premultiplied.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// 0xRRGGBB to channels.
[[nodiscard]] Rgb FromHex(std::uint32_t hex);
// Linear blend: t = 0 gives a, t = 1 gives b.
[[nodiscard]] Rgb Mix(Rgb a, Rgb b, double t);
// Towards black / white by amount (0..1).
[[nodiscard]] Rgb Darken(Rgb c, double amount);
[[nodiscard]] Rgb Lighten(Rgb c, double amount);
// Perceived brightness, 0..1 (Rec. 601 weights).
[[nodiscard]] double Luma(Rgb c);

// Sets a solid source colour on cr.
void SetSource(cairo_t* cr, Rgb c, double alpha = 1.0);
// Fills the current path with `fill`, then strokes it `width` wide in `line`; the path is gone
// afterwards.
void FillAndStroke(cairo_t* cr, Rgb fill, Rgb line, double width);
// Adds a colour stop to a gradient pattern.
void AddStop(cairo_pattern_t* pattern, double offset, Rgb c, double alpha = 1.0);

}  // namespace artgen
