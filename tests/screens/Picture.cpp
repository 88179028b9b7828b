/*
 * Carries pictures between PNG files and plain RGBA pixel arrays, and measures or draws how two of
 * them differ. SDL surfaces live only inside the load and save functions, which free them before
 * returning; the rest works on Picture values alone. Loading and saving write *error only on
 * failure, so the pointer must be valid. Compare and SideBySide share one per-pixel test, so with
 * the same threshold the red pixels of the drawing are those counted as differing, when the sizes
 * match.
 */
#include "Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>

namespace screens {

std::optional<Picture> LoadPng(const std::string& path, std::string* error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        *error = "cannot read \"" + path + "\": " + IMG_GetError();
        return std::nullopt;
    }
    // RGBA32 names a byte order, r, g, b, a in memory on any machine, which is what lets the loop
    // below pick channels by offset.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        *error = "cannot convert \"" + path + "\": " + SDL_GetError();
        return std::nullopt;
    }
    Picture p;
    p.width = rgba->w;
    p.height = rgba->h;
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond 4 * width.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < p.width; ++x) {
            p.At(x, y) = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
        }
    }
    SDL_FreeSurface(rgba);
    return p;
}

bool SavePng(const Picture& picture, const std::string& path, std::string* error) {
    // SDL wants a non-const pointer and does not take over the pixels, so this copy must outlive
    // the surface.
    std::vector<Rgba> copy = picture.pixels;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        copy.data(), picture.width, picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) {
        *error = std::string("cannot wrap the picture: ") + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        *error = "cannot write \"" + path + "\": " + IMG_GetError();
        return false;
    }
    return true;
}

// Columns and rows left over after the division are dropped: 541 wide by factor 2 gives 270. The
// factor must be at least 1.
Picture Shrink(const Picture& picture, int factor) {
    Picture out;
    out.width = picture.width / factor;
    out.height = picture.height / factor;
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    const int n = factor * factor;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const Rgba& c = picture.At(x * factor + dx, y * factor + dy);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            }
            // Adding n / 2 rounds to nearest: for factor 2, a block summing to 255 gives (255 + 2)
            // / 4 = 64, not 63.
            out.At(x, y) = {static_cast<std::uint8_t>((sum[0] + n / 2) / n),
                            static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                            static_cast<std::uint8_t>((sum[2] + n / 2) / n),
                            static_cast<std::uint8_t>((sum[3] + n / 2) / n)};
        }
    }
    return out;
}

namespace {

// The bytes are promoted to int before subtracting, so a negative difference does not wrap. Alpha
// counts too.
int Largest(const Rgba& a, const Rgba& b) {
    return std::max(
        {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

}  // namespace

Difference Compare(const Picture& a, const Picture& b, int threshold) {
    Difference d;
    d.sameSize = a.width == b.width && a.height == b.height;
    // With unequal sizes the counts stay 0, so callers must check sameSize before trusting
    // fraction. Two empty pictures also stop here, avoiding a division by zero.
    if (!d.sameSize || a.pixels.empty()) {
        return d;
    }
    double total = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgba& p = a.pixels[i];
        const Rgba& q = b.pixels[i];
        // Alpha is left out of the mean, hence the 3.0 below.
        total += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        d.differing += Largest(p, q) > threshold ? 1 : 0;
    }
    d.fraction = static_cast<double>(d.differing) / static_cast<double>(a.pixels.size());
    d.mean = total / (3.0 * static_cast<double>(a.pixels.size()));
    return d;
}

Picture SideBySide(const Picture& actual, const Picture& expected, int threshold) {
    constexpr int kGap = 8;
    const int w = std::max(actual.width, expected.width);
    const int h = std::max(actual.height, expected.height);
    Picture out;
    // For pictures 270 wide this is 826, with panels starting at 0, 278 and 556.
    out.width = 3 * w + 2 * kGap;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height),
                      Rgba{40, 40, 40, 255});
    auto blit = [&](const Picture& p, int left) {
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                out.At(left + x, y) = p.At(x, y);
            }
        }
    };
    blit(actual, 0);
    blit(expected, w + kGap);
    const int left = 2 * (w + kGap);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inA = x < actual.width && y < actual.height;
            const bool inE = x < expected.width && y < expected.height;
            Rgba c{255, 0, 0, 255};  // outside one of them: differs
            if (inA && inE) {
                const Rgba& e = expected.At(x, y);
                if (Largest(actual.At(x, y), e) <= threshold) {
                    const auto fade = [](std::uint8_t v) {
                        // Maps 0..255 to 160..223, pale enough for red to stand out and never
                        // overflowing a byte.
                        return static_cast<std::uint8_t>(160 + v / 4);
                    };
                    c = {fade(e.r), fade(e.g), fade(e.b), 255};
                }
            }
            out.At(left + x, y) = c;
        }
    }
    return out;
}

}  // namespace screens
