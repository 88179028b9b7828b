#pragma once

#include <cairo.h>

namespace artgen {

// Pieces of the play field, each drawn to fill width x height at the origin of cr's user space.

// The danger line's glow: a soft red band whose alpha the game flashes while a food is above
// the line.
void DrawHeightLimit(cairo_t* cr, double width, double height);
// The danger line itself: a red and white striped band.
void DrawDangerLine(cairo_t* cr, double width, double height);
// The lid above the container: a yellow and black warning bar.
void DrawLid(cairo_t* cr, double width, double height);
// The container's back wall: faint frosted glass, so the foods stay the eye-catcher.
void DrawContainer(cairo_t* cr, double width, double height);
// A wooden post for the container's sides and floor (stretch along its length).
void DrawWall(cairo_t* cr, double width, double height);
// The portrait backdrop behind everything: warm kitchen colours, food doodles, a tablecloth.
void DrawBackground(cairo_t* cr, double width, double height);

}  // namespace artgen
