/*
 * Wraps a Cairo image surface and its context, and turns the finished picture into PNG bytes in
 * memory. Cairo reports trouble through status codes, which are converted to exceptions at
 * creation and at encoding.
 */
#include "Canvas.h"

#include <stdexcept>
#include <string>

namespace artgen {

namespace {

// Cairo calls this repeatedly with consecutive chunks of the PNG; closure is the vector that
// gathers them in order.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void ThrowOnError(cairo_status_t status, const char* what) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
    }
}

}  // namespace

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("canvas size must be positive, got " + std::to_string(width) +
                                 "x" + std::to_string(height));
    }
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    ThrowOnError(cairo_surface_status(surface_), "cannot create image surface");
    cr_ = cairo_create(surface_);
    ThrowOnError(cairo_status(cr_), "cannot create drawing context");
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

std::vector<unsigned char> Canvas::EncodePng() const {
    // A Cairo context keeps its first error and ignores later drawing, so this one check covers
    // every call made through Context() since construction.
    ThrowOnError(cairo_status(cr_), "drawing failed");
    // Pending drawing must reach the surface before its pixels are read.
    cairo_surface_flush(surface_);
    std::vector<unsigned char> bytes;
    ThrowOnError(cairo_surface_write_to_png_stream(surface_, AppendBytes, &bytes),
                 "cannot encode PNG");
    return bytes;
}

}  // namespace artgen
