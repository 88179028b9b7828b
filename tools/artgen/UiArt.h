#pragma once

#include <cairo.h>

#include "FoodArt.h"

namespace artgen {

// User-interface pieces, each drawn to fill width x height at the origin of cr's user space.
// Pieces meant to be tinted by the game are near-white; pieces meant for 9-slice stretching
// keep all shading inside their corners, so only flat colour is stretched.

// A red heart, or the grey empty slot of a spent one.
void DrawHeart(cairo_t* cr, double size, bool full);
// A white rounded button with a grey lip below; corners fit a 9-slice margin of height / 2.
void DrawButton(cairo_t* cr, double width, double height);
// A round white button with a grey lip.
void DrawRoundButton(cairo_t* cr, double size);
// A cream panel with a brown border; 9-slice margin of 44 units on every side.
void DrawPanel(cairo_t* cr, double width, double height);
// The charge bar's dark track, and its golden fill inset to sit inside the track.
void DrawBarBackground(cairo_t* cr, double width, double height);
void DrawBarFill(cairo_t* cr, double width, double height);
// The droppable tiers of one family side by side in kDroppableTierCount equal square cells.
void DrawTierStrip(cairo_t* cr, Family family, double width, double height);
// A golden pill with a star at each end, behind a "New best!" label (dark text reads on it).
void DrawBadge(cairo_t* cr, double width, double height);
// A mode's picture: three foods of its family, big one in front, without numbers.
void DrawFamilyPicture(cairo_t* cr, Family family, double size);
// The round bubble the next food shows in: a light disc with a warm rim.
void DrawNextBubble(cairo_t* cr, double size);
// An ability button's round plate, and the golden glow behind it while the ability is ready.
void DrawAbilityPlate(cairo_t* cr, double size);
void DrawAbilityGlow(cairo_t* cr, double size);
// A golden ring that frames one cell of the tier strip.
void DrawRing(cairo_t* cr, double size);
// Plain white fill and a white antialiased disc, for tinted rectangles and circles.
void DrawWhite(cairo_t* cr, double width, double height);
void DrawCircle(cairo_t* cr, double size);

}  // namespace artgen
