// Pictures by name for one SDL renderer: sprites/<name>.png under the assets folder, loaded
// once on first use and kept until the cache goes. A missing or unreadable picture gets a
// magenta placeholder and one warning. Internal to the SDL renderer; main thread only.
//
// At half size (SetHalfSize) a picture that also comes drawn at half size, sprites/half/
// <name>.png, loads from there: a quarter of the pixels to decode and keep. Its width and height
// still say the full picture's size, so what it is drawn with (a sprite's native size, nine-slice
// borders) does not change.
#pragma once

#include <SDL.h>

#include <map>
#include <string>
#include <string_view>

namespace engine {

struct TextureInfo {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int id = 0;  // load order, from 1: a stable key for batching (never the pointer)
    bool placeholder = false;
};

class TextureCache {
public:
    TextureCache(SDL_Renderer* renderer, std::string spritesDir);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The picture for a name; the placeholder if it cannot be loaded. Never null.
    [[nodiscard]] const TextureInfo& Get(std::string_view name);
    [[nodiscard]] const std::string& Dir() const { return dir_; }
    [[nodiscard]] int Count() const { return static_cast<int>(textures_.size()); }
    // Forgets every picture (they load again on use): after the render device was reset.
    void Clear();
    // Whether pictures draw at half their size or smaller (the frame at half the field's pixels).
    // A change forgets every picture, so call it before a frame's Get calls, never between them.
    void SetHalfSize(bool half);
    [[nodiscard]] bool HalfSize() const { return half_; }

private:
    SDL_Renderer* renderer_;
    std::string dir_;
    std::map<std::string, TextureInfo, std::less<>> textures_;
    SDL_Texture* placeholder_ = nullptr;
    int nextId_ = 1;
    bool half_ = false;
};

}  // namespace engine
