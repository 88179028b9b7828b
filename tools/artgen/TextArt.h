#pragma once

#include <cairo.h>

#include <string_view>

#include "Colour.h"

namespace artgen {

// Bold "DejaVu Sans" text centred on (cx, cy) by its ink box, filled with `fill` over an
// outline of `outlineWidth` user units (0 for none). `size` is the font size in user units.
void DrawOutlinedText(cairo_t* cr, std::string_view text, double cx, double cy, double size,
                      Rgb fill, Rgb outline, double outlineWidth);

}  // namespace artgen
