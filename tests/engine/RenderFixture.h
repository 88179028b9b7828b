// Shared by the drawing tests and the render benchmark: small pictures written to a temporary
// assets folder, scenes built in code, and reading back a frame's pixels.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace rendertest {

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
};

// Writes sprites/<name>.png: a w x h picture of one colour.
inline bool WriteSolidPng(const std::string& assetsDir, const std::string& name, int w, int h,
                          Rgba c) {
    std::filesystem::create_directories(std::filesystem::path(assetsDir) / "sprites");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) {
        return false;
    }
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                             static_cast<Uint8>(c.b), static_cast<Uint8>(c.a)));
    const std::string path =
        (std::filesystem::path(assetsDir) / "sprites" / (name + ".png")).string();
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// The pictures every drawing fixture uses: plain white, red, green and blue squares.
inline void WriteFixtureSprites(const std::string& assetsDir) {
    WriteSolidPng(assetsDir, "white", 16, 16, {255, 255, 255, 255});
    WriteSolidPng(assetsDir, "red", 16, 16, {255, 0, 0, 255});
    WriteSolidPng(assetsDir, "green", 16, 16, {0, 255, 0, 255});
    WriteSolidPng(assetsDir, "blue", 16, 16, {0, 0, 255, 255});
}

// A camera showing the field 1:1 (world = logical units), with a plain black background.
inline engine::Camera& AddFieldCamera(engine::Engine& eng) {
    engine::GameObject& o = eng.CreateObject("Main Camera");
    o.tag = "MainCamera";
    o.GetTransform().SetPosition({engine::kFieldWidth * 0.5f, engine::kFieldHeight * 0.5f, 0.0f});
    auto* camera = o.AddComponent<engine::Camera>();
    camera->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    return *camera;
}

inline engine::SpriteRenderer& AddSprite(engine::Engine& eng, const std::string& name,
                                         const std::string& sprite, engine::Vec2 at,
                                         engine::Vec2 size, int order = 0) {
    engine::GameObject& o = eng.CreateObject(name);
    o.GetTransform().SetPosition({at.x, at.y, 0.0f});
    auto* s = o.AddComponent<engine::SpriteRenderer>();
    s->sprite = sprite;
    s->size = size;
    s->sortingOrder = order;
    return *s;
}

inline engine::Image& AddImage(engine::Engine& eng, const std::string& name,
                               const std::string& sprite, engine::Vec2 at, engine::Vec2 size) {
    engine::GameObject& o = eng.CreateObject(name);
    o.GetTransform().SetPosition({at.x, at.y, 0.0f});
    auto* img = o.AddComponent<engine::Image>();
    img->sprite = sprite;
    img->size = size;
    return *img;
}

// The benchmark's frame: `count` sprites of four pictures spread over the container, in rows
// like a settled pile, each turned a little, plus a handful of controls (bars, labels, buttons).
struct PileSprite {
    std::string sprite;
    engine::Vec2 at;
    float size = 0.0f;
    float rotation = 0.0f;
};
inline std::vector<PileSprite> PileLayout(int count) {
    static const char* kSprites[] = {"red", "green", "blue", "white"};
    std::vector<PileSprite> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int col = i % 15;
        const int row = i / 15;
        const float size = 60.0f + static_cast<float>((i * 37) % 50);
        out.push_back(
            {kSprites[i % 4],
             {90.0f + 60.0f * static_cast<float>(col), 200.0f + 62.0f * static_cast<float>(row)},
             size,
             static_cast<float>((i * 53) % 360)});
    }
    return out;
}

inline void BuildPileScene(engine::Engine& eng, int count) {
    AddFieldCamera(eng);
    int n = 0;
    for (const PileSprite& p : PileLayout(count)) {
        auto& s = AddSprite(eng, "Food " + std::to_string(n++), p.sprite, p.at, {p.size, p.size});
        s.GetTransform().SetRotation(p.rotation);
    }
    for (int i = 0; i < 3; ++i) {
        auto& bar = AddImage(eng, "Bar " + std::to_string(i), "green",
                             {200.0f + 340.0f * static_cast<float>(i), 1800.0f}, {300.0f, 40.0f});
        bar.fillMethod = "Horizontal";
        bar.fillAmount = 0.3f * static_cast<float>(i + 1);
        auto& button =
            AddImage(eng, "Button " + std::to_string(i), "white",
                     {200.0f + 340.0f * static_cast<float>(i), 1700.0f}, {140.0f, 140.0f});
        button.GetGameObject().tag = "Button";
    }
    engine::GameObject& label = eng.CreateObject("ScoreHeading");
    label.GetTransform().SetPosition({540.0f, 1860.0f, 0.0f});
    auto* text = label.AddComponent<engine::Text>();
    text->text = "12345";
    text->fontSize = 64.0f;
    text->size = {600.0f, 80.0f};
}

// The pixel at (x, y) of an RGBA frame, row 0 at the top.
inline Rgba PixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Reads a PNG back as RGBA.
inline bool LoadPng(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        return false;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr) {
        return false;
    }
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) +
                          static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
        std::copy(row, row + static_cast<size_t>(w) * 4,
                  rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) *
                                                             static_cast<size_t>(w) * 4));
    }
    SDL_FreeSurface(s);
    return true;
}

// Sets an environment variable for the life of the object (SDL reads its drivers from these).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace rendertest
