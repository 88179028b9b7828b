#pragma once

#include <cairo.h>

namespace artgen {

// Path builders: each starts a new sub-path on cr and leaves it for the caller to fill or
// stroke. Coordinates are in the context's current user space.

void RoundedRectPath(cairo_t* cr, double x, double y, double width, double height, double radius);
void CirclePath(cairo_t* cr, double cx, double cy, double radius);
// A star with `points` tips; rotation in radians, 0 puts the first tip straight up.
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation = 0.0);
// A heart whose bounding box is about size x size, centred on (cx, cy).
void HeartPath(cairo_t* cr, double cx, double cy, double size);
// A circle whose radius ripples by amplitude, `waves` times around (melted cheese, clouds).
void WavyCirclePath(cairo_t* cr, double cx, double cy, double radius, double amplitude, int waves,
                    double phase = 0.0);

}  // namespace artgen
