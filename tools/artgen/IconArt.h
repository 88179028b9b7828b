#pragma once

#include <cairo.h>

#include <string_view>

namespace artgen {

// The button icons, by name: "pause", "play", "mute", "sound", "tnt", "random", "upgrade",
// "leaderboard", "retry", "home", "ad" (a screen showing an ad), "video" (a clapperboard),
// "lock", "settings" (a gear).
inline constexpr std::string_view kIconNames[] = {
    "pause", "play", "mute", "sound", "tnt",  "random",   "upgrade", "leaderboard",
    "retry", "home", "ad",   "video", "lock", "settings", "help",    "hand"};

// Draws one icon filling a size x size square at the origin of cr's user space: a white glyph
// with a dark outline, so it reads on any button colour; the ability icons are in colour.
// Throws std::invalid_argument for an unknown name.
void DrawIcon(cairo_t* cr, std::string_view name, double size);
// The same icon with its colour taken out and lightened: a control that is not ready yet.
void DrawGreyIcon(cairo_t* cr, std::string_view name, double size);

}  // namespace artgen
