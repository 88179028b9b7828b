/*
 * Loads sprites by name from a folder on first request and keeps their textures and sizes for
 * later requests. A sprite that can't be loaded gets a shared magenta placeholder, so Get always
 * returns an entry. Changing the half-size setting empties the cache, and sprites then reload as
 * they are asked for.
 */
#include "engine/sdl/TextureCache.h"

#include <SDL_image.h>

#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

TextureCache::TextureCache(SDL_Renderer* renderer, std::string spritesDir)
    : renderer_(renderer), dir_(std::move(spritesDir)) {}

TextureCache::~TextureCache() {
    Clear();
}

void TextureCache::Clear() {
    for (auto& [name, info] : textures_) {
        // Placeholder entries all point at one texture, which is destroyed once, below.
        if (!info.placeholder && info.texture != nullptr) {
            SDL_DestroyTexture(info.texture);
        }
    }
    textures_.clear();
    if (placeholder_ != nullptr) {
        SDL_DestroyTexture(placeholder_);
        placeholder_ = nullptr;
    }
}

void TextureCache::SetHalfSize(bool half) {
    // Entries loaded at the other size must go; setting the same value again keeps the cache.
    if (half != half_) {
        Clear();
        half_ = half;
    }
}

const TextureInfo& TextureCache::Get(std::string_view name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) {
        return it->second;
    }
    TextureInfo info;
    // Clear doesn't reset the counter, so a reloaded sprite gets a new id.
    info.id = nextId_++;
    const std::string file = std::string(name) + ".png";
    const std::string path = (std::filesystem::path(dir_) / file).string();
    int scale = 1;
    if (half_) {
        const std::string halfPath = (std::filesystem::path(dir_) / "half" / file).string();
        info.texture = IMG_LoadTexture(renderer_, halfPath.c_str());
        scale = 2;
    }
    // Also reached when the half-size file is absent; the scale then returns to 1.
    if (info.texture == nullptr) {
        info.texture = IMG_LoadTexture(renderer_, path.c_str());
        scale = 1;
    }
    if (info.texture != nullptr) {
        SDL_QueryTexture(info.texture, nullptr, nullptr, &info.width, &info.height);
        // Sizes are reported in full-size pixels: a 50 x 40 half file gives 100 x 80, so layout
        // doesn't depend on the setting.
        info.width *= scale;
        info.height *= scale;
        SDL_SetTextureBlendMode(info.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(info.texture, SDL_ScaleModeLinear);
    } else {
        Log::Warning("Sprite \"" + std::string(name) + "\" is missing (" + path +
                     "): " + IMG_GetError() + "; drawing a placeholder");
        if (placeholder_ == nullptr) {
            placeholder_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, 2, 2);
            const Uint32 magenta[4] = {0xFFFF00FFu, 0xFFFF00FFu, 0xFFFF00FFu, 0xFFFF00FFu};
            SDL_UpdateTexture(placeholder_, nullptr, magenta, 2 * 4);
            SDL_SetTextureBlendMode(placeholder_, SDL_BLENDMODE_BLEND);
        }
        info.texture = placeholder_;
        info.width = 64;  // a placeholder the size of a small icon when content gives no size
        info.height = 64;
        info.placeholder = true;
    }
    // Placeholders are stored as well, so a missing file is tried and logged once until the next
    // Clear.
    return textures_.emplace(std::string(name), info).first->second;
}

}  // namespace engine
