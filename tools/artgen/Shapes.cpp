/*
 * Adds closed outlines to a cairo path and paints nothing itself. No builder clears the path
 * already there, so several shapes can be collected before one fill, and a leftover path would be
 * painted along with the new one. Closing each outline gives a stroke a proper join where start
 * and end meet.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artgen {

void RoundedRectPath(cairo_t* cr, double x, double y, double width, double height, double radius) {
    // Keeps the corners from overlapping: a 40 by 26 box asked for radius 20 gets 13, and its
    // short sides become half circles.
    const double r = std::min({radius, width / 2.0, height / 2.0});
    constexpr double kPi = std::numbers::pi;
    cairo_new_sub_path(cr);
    // Only the corners are drawn here. cairo_arc joins the current point to its start with a line,
    // which supplies the straight sides, so the arcs must stay in this clockwise order.
    cairo_arc(cr, x + width - r, y + r, r, -kPi / 2.0, 0.0);
    cairo_arc(cr, x + width - r, y + height - r, r, 0.0, kPi / 2.0);
    cairo_arc(cr, x + r, y + height - r, r, kPi / 2.0, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3.0 * kPi / 2.0);
    cairo_close_path(cr);
}

void CirclePath(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * std::numbers::pi);
    cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation) {
    cairo_new_sub_path(cr);
    const int corners = points * 2;
    for (int i = 0; i < corners; ++i) {
        // Tips and inner corners alternate, so each step is half a turn divided by points: with 5
        // points, a tip at -90 degrees, an inner corner at -54, the next tip at -18.
        const double angle = rotation - std::numbers::pi / 2.0 + std::numbers::pi * i / points;
        const double r = (i % 2 == 0) ? outer : inner;
        const double x = cx + r * std::cos(angle);
        const double y = cy + r * std::sin(angle);
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
}

void HeartPath(cairo_t* cr, double cx, double cy, double size) {
    const double s = size / 2.0;
    const double top = cy - s * 0.55;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, top);
    // Runs down the left side to the bottom tip and back up the right. The last two curves mirror
    // the first two in reverse, so a change on one side needs its twin.
    cairo_curve_to(cr, cx - s * 0.25, cy - s * 1.05, cx - s * 1.05, cy - s * 0.95, cx - s * 0.98,
                   cy - s * 0.25);
    cairo_curve_to(cr, cx - s * 0.92, cy + s * 0.3, cx - s * 0.35, cy + s * 0.6, cx, cy + s * 0.95);
    cairo_curve_to(cr, cx + s * 0.35, cy + s * 0.6, cx + s * 0.92, cy + s * 0.3, cx + s * 0.98,
                   cy - s * 0.25);
    cairo_curve_to(cr, cx + s * 1.05, cy - s * 0.95, cx + s * 0.25, cy - s * 1.05, cx, top);
    cairo_close_path(cr);
}

void WavyCirclePath(cairo_t* cr, double cx, double cy, double radius, double amplitude, int waves,
                    double phase) {
    constexpr int kSteps = 360;
    cairo_new_sub_path(cr);
    for (int i = 0; i < kSteps; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / kSteps;
        // A whole number of waves makes the radius at 360 degrees equal that at 0, so the closing
        // line leaves no notch. With 12 waves each ripple gets 30 points.
        const double r = radius + amplitude * std::sin(waves * angle + phase);
        const double x = cx + r * std::cos(angle);
        const double y = cy + r * std::sin(angle);
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
}

}  // namespace artgen
