/*
 * Measures the text, moves its origin so the ink box is centred on the given point, then paints
 * one glyph path twice: outline first, fill on top.
 */
#include "TextArt.h"

#include <string>

namespace artgen {

void DrawOutlinedText(cairo_t* cr, std::string_view text, double cx, double cy, double size,
                      Rgb fill, Rgb outline, double outlineWidth) {
    const std::string owned(text);
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, owned.c_str(), &extents);
    // The bearing is the ink's offset from the text origin: bearing 2 and width 40 put the origin
    // 22 left of cx.
    const double x = cx - (extents.x_bearing + extents.width / 2.0);
    const double y = cy - (extents.y_bearing + extents.height / 2.0);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, owned.c_str());
    if (outlineWidth > 0.0) {
        SetSource(cr, outline);
        cairo_set_line_width(cr, outlineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The stroke straddles the glyph edge; the fill then covers its inner half, so about
        // outlineWidth / 2 shows.
        cairo_stroke_preserve(cr);
    }
    SetSource(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace artgen
