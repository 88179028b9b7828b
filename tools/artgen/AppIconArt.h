// The application icon (the .desktop launcher's, installed in the hicolor theme): two foods of
// the round family on the play field's warm sky, in a rounded square.
#pragma once

#include <cairo.h>

namespace artgen {

// The sizes the install puts into share/icons/hicolor/<N>x<N>/apps; the browser build's web
// app manifest takes the 192 and 512 px ones for a phone's home screen.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};

// Draws the icon filling a size x size square at the origin of cr's user space. Small sizes
// (32 and below) show one food, so it still reads as a face.
void DrawAppIcon(cairo_t* cr, double size);

}  // namespace artgen
