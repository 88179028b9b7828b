/*
 * Collects generated sprites and sounds in memory, then writes them to a folder with a JSON
 * manifest. Both kinds are turned into file bytes as they arrive and pass through one duplicate
 * check, so a bad canvas or repeated path stops the run before any disk access. Writing takes the
 * assets in the order they were added, while the manifest lists them by path. Each file goes
 * through the same helper, which reports failures as exceptions.
 */
#include "AssetSet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "WavEncoder.h"

namespace artgen {

namespace {

// Replaces the target in one step: the bytes go to a sibling such as "a.png.tmp", which is then
// renamed over "a.png". Keeping the temporary file in the same folder keeps the rename within one
// file system. Missing parent folders are created first, and existing ones are not an error.
void WriteFileAtomically(const std::filesystem::path& target, const unsigned char* data,
                         std::size_t size) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        throw std::runtime_error("cannot create folder " + target.parent_path().string() + ": " +
                                 error.message());
    }
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        // The inner block ends the stream's life before the rename, so the file is closed by the
        // time it gets its final name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            out.flush();
        }
        if (!out) {
            // The reason is copied first because closing and removing can both change errno.
            const std::string reason = std::strerror(errno);
            out.close();
            std::filesystem::remove(temporary, error);
            throw std::runtime_error("cannot write " + target.string() + ": " + reason);
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        // A separate code keeps the cleanup's result from overwriting the rename error reported
        // below.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("cannot write " + target.string() + ": " + error.message());
    }
}

}  // namespace

void AssetSet::AddSprite(const std::string& path, const Canvas& canvas) {
    Asset asset;
    asset.path = path;
    asset.bytes = canvas.EncodePng();
    asset.width = canvas.Width();
    asset.height = canvas.Height();
    Add(std::move(asset));
}

void AssetSet::AddSound(const std::string& path, const std::vector<std::int16_t>& samples,
                        int sampleRate) {
    Asset asset;
    asset.path = path;
    asset.bytes = EncodeWav(samples, sampleRate);
    asset.isSound = true;
    asset.sampleRate = sampleRate;
    asset.sampleCount = samples.size();
    Add(std::move(asset));
}

// Paths are compared as exact strings, and the check runs before the insert, so a rejected asset
// leaves the set unchanged.
void AssetSet::Add(Asset asset) {
    const bool taken = std::any_of(assets_.begin(), assets_.end(),
                                   [&](const Asset& other) { return other.path == asset.path; });
    if (taken) {
        throw std::runtime_error("asset generated twice: " + asset.path);
    }
    assets_.push_back(std::move(asset));
}

std::string AssetSet::ManifestJson() const {
    std::vector<const Asset*> sorted;
    sorted.reserve(assets_.size());
    for (const Asset& asset : assets_) {
        // Sorting pointers avoids copying the file bytes and leaves the insertion order alone;
        // they stay valid because nothing here changes assets_. Comparison is by character, so
        // "a10.png" comes before "a2.png".
        sorted.push_back(&asset);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Asset* a, const Asset* b) { return a->path < b->path; });

    // Paths are plain ASCII names chosen by this tool, so no escaping is needed.
    std::ostringstream json;
    // Writes the entries of one kind and the closing bracket. The comma goes in front of each
    // entry but the first, so skipped assets of the other kind cannot leave a stray one; an empty
    // kind still gives a valid empty array.
    auto list = [&](bool sounds) {
        bool first = true;
        for (const Asset* asset : sorted) {
            if (asset->isSound != sounds) {
                continue;
            }
            json << (first ? "\n" : ",\n") << "    {\"file\": \"" << asset->path << "\", ";
            if (sounds) {
                json << "\"sampleRate\": " << asset->sampleRate
                     << ", \"samples\": " << asset->sampleCount << "}";
            } else {
                json << "\"width\": " << asset->width << ", \"height\": " << asset->height << "}";
            }
            first = false;
        }
        json << "\n  ]";
    };
    json << "{\n  \"sprites\": [";
    list(false);
    json << ",\n  \"sounds\": [";
    list(true);
    json << "\n}\n";
    return json.str();
}

void AssetSet::WriteTo(const std::filesystem::path& folder) const {
    std::error_code error;
    // A missing folder passes this test and is created by the first file written.
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("output path exists and is not a folder: " + folder.string());
    }
    for (const Asset& asset : assets_) {
        WriteFileAtomically(folder / asset.path, asset.bytes.data(), asset.bytes.size());
    }
    const std::string manifest = ManifestJson();
    WriteFileAtomically(folder / "manifest.json",
                        reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size());
}

}  // namespace artgen
