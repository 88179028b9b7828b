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
// The backdrop covers the field (1080 x 1920 units) and the most a screen shows past it on each
// side (engine/sdl/Letterbox.h: 60 units left and right, 480 above and below), the field centred.
inline constexpr double kFieldWidth = 1080;
inline constexpr double kFieldHeight = 1920;
inline constexpr double kBackdropWidth = 1200;
inline constexpr double kBackdropHeight = 2880;
// Where the tablecloth's scallops meet, as a share of the field's height from its top, and the
// cloth's picture from its scallops' tops to the backdrop's bottom.
inline constexpr double kClothTop = 0.84;
inline constexpr double kClothHeight = (1 - kClothTop) * kFieldHeight + 30 + 480;
// The bunting's strip, hung along the screen's top edge.
inline constexpr double kBuntingHeight = 150;

// The portrait backdrop behind everything: warm kitchen colours and food doodles, drawn to
// fill width x height with the kBackdropWidth x kBackdropHeight units above.
void DrawBackground(cairo_t* cr, double width, double height);
// Bunting along the top, in the food colours: kBackdropWidth x kBuntingHeight units, clear
// around the flags.
void DrawBunting(cairo_t* cr, double width, double height);
// A gingham tablecloth with a scalloped top edge: kBackdropWidth x kClothHeight units.
void DrawTablecloth(cairo_t* cr, double width, double height);

}  // namespace artgen
