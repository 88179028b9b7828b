// Shared by the food drawing files: the design space every food is drawn in and the small
// shapes both the bodies and the faces use. Not for use outside the food art.
#pragma once

#include <cairo.h>

#include <numbers>

#include "Colour.h"

namespace artgen::food {

inline constexpr double kPi = std::numbers::pi;
// Every food is designed in a circle of this radius around the origin, y pointing down.
inline constexpr double kDesignRadius = 128.0;
inline constexpr double kBodyRadius = 120.5;

inline const Rgb kInk = FromHex(0x2B1A14);
inline const Rgb kWhite = FromHex(0xFFFFFF);

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle);
// Clips to the body's disc; pair with cairo_restore.
void ClipToBody(cairo_t* cr);
// A zigzag drizzle across the body (mustard, ketchup, a fruit's band), `rows` lines.
void Drizzle(cairo_t* cr, double y, double amplitude, int teeth, Rgb colour, double width);

// Bodies: everything that turns with the food, drawn in the design space.
void DrawFruitBody(cairo_t* cr, int tier, Rgb base);
void DrawPizzaBody(cairo_t* cr, int tier, Rgb base);
void DrawSausageBody(cairo_t* cr, int tier, Rgb base);
// A fruit's stem and leaf, on top, so they stay level with the face.
void StemAndLeaf(cairo_t* cr);

}  // namespace artgen::food
