// Fonts and rendered strings for one SDL renderer. Text is drawn in DejaVu Sans (Bold) from
// fonts-dejavu-core; each distinct string, size and style becomes one white texture that draws
// tinted. Entries unused for kKeepFrames frames are dropped, so a score label that changes
// every merge does not pile up textures. Internal to the SDL renderer; main thread only.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace engine {

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
};

class TextCache {
public:
    static constexpr std::uint64_t kKeepFrames = 120;
    enum class Align { Left, Center, Right };

    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // False when the font files are missing (reported once); text then draws nothing.
    [[nodiscard]] bool Ready();
    // The texture of a string: pixel size, bold, outline width in pixels, wrap width in pixels
    // (0 = break only at "\n"). Null for empty text or when the font is missing.
    [[nodiscard]] const TextTexture* Get(const std::string& text, int pixelSize, bool bold,
                                         int outline, int wrap, Align align, std::uint64_t frame);
    // Width in pixels of a single line.
    [[nodiscard]] int Measure(const std::string& text, int pixelSize, bool bold);
    // Line height in pixels.
    [[nodiscard]] int LineHeight(int pixelSize, bool bold);
    void Evict(std::uint64_t frame);
    // Drops every rendered string (fonts stay): after the render device was reset.
    void Clear();
    [[nodiscard]] int Count() const { return static_cast<int>(strings_.size()); }

private:
    TTF_Font* Font(int pixelSize, bool bold, int outline);

    using FontKey = std::tuple<int, bool, int>;
    using StringKey = std::tuple<std::string, int, bool, int, int, int>;
    SDL_Renderer* renderer_;
    std::string regularPath_;
    std::string boldPath_;
    bool searched_ = false;
    bool reported_ = false;
    std::map<FontKey, TTF_Font*> fonts_;
    std::map<StringKey, TextTexture> strings_;
};

}  // namespace engine
