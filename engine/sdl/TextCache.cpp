/*
 * Turns strings into white textures and keeps them, so a label is rasterised once and then reused
 * while it stays in use. Get looks up the finished texture first; on a miss it takes a font from
 * Font, which opens each size, weight and outline once, after Ready has located the files. Measure
 * and LineHeight share those fonts but make no textures. The caller supplies the frame number: Get
 * stamps it on the entry and Evict compares against it, so both need the same counter.
 */
#include "engine/sdl/TextCache.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Where Debian (fonts-dejavu-core) and a few other systems keep DejaVu Sans.
std::string FindFont(const char* file) {
    static constexpr const char* kDirs[] = {"/usr/share/fonts/truetype/dejavu",
                                            "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                                            "/usr/local/share/fonts", "/system/fonts"};
    // The first folder holding the file wins. The error_code overload keeps a folder that can't be
    // read from throwing; it just counts as not found.
    for (const char* dir : kDirs) {
        std::error_code ec;
        const auto path = std::filesystem::path(dir) / file;
        if (std::filesystem::exists(path, ec)) {
            return path.string();
        }
    }
    return {};
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_Init() != 0) {
        Log::Error(std::string("Fonts could not start: ") + TTF_GetError());
    }
}

TextCache::~TextCache() {
    // Textures belong to the renderer, so the cache has to be destroyed before it.
    for (auto& [key, entry] : strings_) {
        SDL_DestroyTexture(entry.texture);
    }
    for (auto& [key, font] : fonts_) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    // Comes after the fonts are closed, since closing one needs the library still running.
    TTF_Quit();
}

bool TextCache::Ready() {
    if (!searched_) {
        searched_ = true;
        regularPath_ = FindFont("DejaVuSans.ttf");
        boldPath_ = FindFont("DejaVuSans-Bold.ttf");
        // Without a bold file, bold text uses the regular face, so only the regular path decides
        // whether text can be drawn.
        if (boldPath_.empty()) {
            boldPath_ = regularPath_;
        }
    }
    if (regularPath_.empty() && !reported_) {
        reported_ = true;
        Log::Error("Font DejaVu Sans is missing (install fonts-dejavu-core); labels are not drawn");
    }
    return !regularPath_.empty();
}

TTF_Font* TextCache::Font(int pixelSize, bool bold, int outline) {
    if (!Ready()) {
        return nullptr;
    }
    // The outline is part of the key because it is set on the font object itself; sharing one font
    // would change other labels.
    const FontKey key{pixelSize, bold, outline};
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        return it->second;
    }
    TTF_Font* font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize);
    if (font == nullptr) {
        Log::Error(std::string("Font could not be opened: ") + TTF_GetError());
    } else {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        TTF_SetFontOutline(font, outline);
    }
    // A failed open is stored as null too, so it is logged once per key and not retried.
    fonts_.emplace(key, font);
    return font;
}

const TextTexture* TextCache::Get(const std::string& text, int pixelSize, bool bold, int outline,
                                  int wrap, Align align, std::uint64_t frame) {
    if (text.empty() || pixelSize <= 0) {
        return nullptr;
    }
    const StringKey key{text, pixelSize, bold, outline, wrap, static_cast<int>(align)};
    auto it = strings_.find(key);
    if (it != strings_.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    TTF_Font* font = Font(pixelSize, bold, outline);
    if (font == nullptr) {
        return nullptr;
    }
    // Alignment is state on the shared font and not in its key, so it is set before each render.
    TTF_SetFontWrappedAlign(font, align == Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                          : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
    if (surface == nullptr) {
        return nullptr;
    }
    TextTexture entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    entry.lastUsed = frame;
    SDL_FreeSurface(surface);
    if (entry.texture == nullptr) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    // Map nodes don't move, so the pointer stays valid until Evict or Clear drops the entry.
    return &strings_.emplace(key, entry).first->second;
}

int TextCache::Measure(const std::string& text, int pixelSize, bool bold) {
    TTF_Font* font = text.empty() ? nullptr : Font(pixelSize, bold, 0);
    int w = 0;
    int h = 0;
    if (font == nullptr || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) {
        return 0;
    }
    return w;
}

int TextCache::LineHeight(int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold, 0);
    // Without a font the pixel size stands in, so callers still get a usable line height.
    return font != nullptr ? TTF_FontHeight(font) : pixelSize;
}

void TextCache::Clear() {
    for (auto& [key, entry] : strings_) {
        SDL_DestroyTexture(entry.texture);
    }
    strings_.clear();
}

void TextCache::Evict(std::uint64_t frame) {
    for (auto it = strings_.begin(); it != strings_.end();) {
        // An entry last used in frame 10 survives through frame 130 and goes in frame 131.
        if (frame > it->second.lastUsed + kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = strings_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
