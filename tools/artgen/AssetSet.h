#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Canvas.h"

namespace artgen {

// One generated file, held in memory until the whole set is ready.
struct Asset {
    std::string path;  // relative to the output folder, '/'-separated
    std::vector<unsigned char> bytes;
    bool isSound = false;
    int width = 0;  // pixels, sprites only
    int height = 0;
    int sampleRate = 0;  // sounds only
    std::size_t sampleCount = 0;
};

// The generated sprites and sounds. Everything is rendered before anything is written, so a
// failure part-way leaves the output folder as it was.
class AssetSet {
public:
    // Throw std::runtime_error when a path is added twice.
    void AddSprite(const std::string& path, const Canvas& canvas);
    void AddSound(const std::string& path, const std::vector<std::int16_t>& samples,
                  int sampleRate);

    [[nodiscard]] const std::vector<Asset>& Assets() const { return assets_; }

    // "manifest.json": every file with its size, sorted by path, so equal sets give equal bytes.
    [[nodiscard]] std::string ManifestJson() const;

    // Writes every file under `folder` (created if missing), each through a temporary file and
    // a rename, and the manifest last: a present manifest means a complete set. Throws
    // std::runtime_error naming the file that could not be written.
    void WriteTo(const std::filesystem::path& folder) const;

private:
    void Add(Asset asset);

    std::vector<Asset> assets_;
};

}  // namespace artgen
