#pragma once

#include <cairo.h>

#include "Colour.h"

namespace artgen {

// Items and effects, each drawn to fill a size x size square at the origin of cr's user
// space. Items fill the square the way foods do, since the game scales them to their collider.

// A round black bomb with a "TNT" band and a lit fuse.
void DrawBomb(cairo_t* cr, double size);
// The special upgrade item: a glowing magic orb with a golden star.
void DrawSpecial(cairo_t* cr, double size);
// A bright burst ring shown where two foods merge; near-white so the game can tint it.
void DrawMergeEffect(cairo_t* cr, double size);
// The same burst in a tier's colours: a glowing ring and rays.
void DrawTierBurst(cairo_t* cr, double size, Rgb ring, Rgb rays);
// A puff of smoke where a food vanishes.
void DrawPoof(cairo_t* cr, double size);
// A fiery blast where the bomb goes off.
void DrawExplosion(cairo_t* cr, double size);

}  // namespace artgen
