#pragma once

#include <cairo.h>

#include <vector>

namespace artgen {

// An RGBA drawing surface with its Cairo context, antialiased, cleared to transparent.
// Owns both; not copyable. Throws std::runtime_error when Cairo cannot create them.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Valid for the canvas's lifetime. Callers may change its state; use cairo_save/restore.
    [[nodiscard]] cairo_t* Context() const { return cr_; }
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }

    // The picture as PNG file bytes. Written to memory so no file timestamp or name can leak
    // in; the same drawing always gives the same bytes. Throws if drawing or encoding failed.
    [[nodiscard]] std::vector<unsigned char> EncodePng() const;

private:
    int width_ = 0;
    int height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

}  // namespace artgen
