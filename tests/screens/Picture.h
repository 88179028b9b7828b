// RGBA pictures for the screen tests: read and write PNG files, compare two pictures with a
// tolerance, and put pictures side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screens {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row from the top

    [[nodiscard]] const Rgba& At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    [[nodiscard]] Rgba& At(int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Reads a PNG; nullopt with *error when it cannot.
[[nodiscard]] std::optional<Picture> LoadPng(const std::string& path, std::string* error);
// Writes a PNG; false with *error when it cannot.
[[nodiscard]] bool SavePng(const Picture& picture, const std::string& path, std::string* error);

// Scales by an integer factor down, averaging each block (screens are drawn at phone size and
// kept at half of it).
[[nodiscard]] Picture Shrink(const Picture& picture, int factor);

struct Difference {
    bool sameSize = false;
    int differing = 0;      // pixels whose largest channel difference exceeds the threshold
    double fraction = 0.0;  // differing / all pixels
    double mean = 0.0;      // mean absolute channel difference over all pixels
};

// Pixels count as differing when a channel differs by more than `threshold` (0..255).
[[nodiscard]] Difference Compare(const Picture& a, const Picture& b, int threshold);

// Actual, expected and a picture of where they differ (red on a faded copy of the expected),
// side by side with a gap.
[[nodiscard]] Picture SideBySide(const Picture& actual, const Picture& expected, int threshold);

}  // namespace screens
