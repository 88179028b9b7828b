#include "engine/sdl/OffscreenCapture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/sdl/Letterbox.h"
#include "engine/sdl/Renderer.h"

namespace engine {

bool CaptureOffscreen(Engine& engine, const CaptureOptions& options, const std::string& path,
                      std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = "cannot write the screenshot \"" + path + "\": " + why;
        }
        return false;
    };
    const int w = std::max(1, options.width);
    const int h = std::max(1, options.height);
    // A plain surface and SDL's software renderer need no video subsystem, so this works on a
    // machine with no display and no video driver at all.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return fail(std::string("no frame surface: ") + SDL_GetError());
    }
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    if (sdl == nullptr) {
        SDL_FreeSurface(surface);
        return fail(std::string("no software renderer: ") + SDL_GetError());
    }
    bool ok = false;
    std::string why;
    {
        Renderer renderer(sdl, options.assetsDir);
        const Letterbox box = Letterbox::Fit(static_cast<float>(w), static_cast<float>(h));
        renderer.SetFieldSize(static_cast<int>(std::lround(box.width)),
                              static_cast<int>(std::lround(box.height)));
        renderer.Render(engine);
        ok = renderer.SavePng(path, &why);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    if (!ok && error != nullptr) {
        *error = why;  // names the file already
    }
    return ok;
}

}  // namespace engine
