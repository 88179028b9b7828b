// Pictures of a headless run: the engine's current state drawn once with SDL's software renderer
// into a plain surface (no window, no video driver, no display) and written as a PNG.
//
// Headless runs draw nothing while they play, so they stay as fast as before; only the capture
// draws, from the objects as the last frame left them. Main thread only.
#pragma once

#include <string>

namespace engine {

class Engine;

struct CaptureOptions {
    std::string assetsDir;  // folder with sprites/*.png; empty: placeholders, as the window has
    int width = 540;        // picture size in pixels; the play field is letterboxed into it
    int height = 960;
};

// Draws the engine's objects as the last frame left them and writes path as a PNG. False with
// *error saying which step failed.
[[nodiscard]] bool CaptureOffscreen(Engine& engine, const CaptureOptions& options,
                                    const std::string& path, std::string* error);

}  // namespace engine
