// The desktop and phone platform over SDL2: a window with the portrait play field letterboxed
// in it, touch and mouse input, the keyboard for input fields, drawing, sound, frame pacing and
// screenshots.
//
// Start() opens the window (resizable, high-DPI aware: the frame is drawn at the drawable's
// pixel size; a window, not an offscreen one, shrinks to fit the display's usable area), installs a
// Renderer as the engine's render backend and, when a sound device opens, SDL_mixer as its audio
// backend (no device: sound stays off, logged as info). Input: touches arrive with small finger ids
// (0, 1, ...) in logical field coordinates; the left mouse button is finger 0 (SDL's synthetic
// touch<->mouse events are switched off, so nothing is doubled); mouse motion moves Input's
// pointer; the keys of engine/input/Keys.h go to Input (Escape and the phone's back key also as
// Input::PressBack); typed text and editing keys go to the focused InputField; gamepads through
// SDL's game controller API, opened and closed as they are plugged in and out, act as one pad in
// Input; closing the window makes PollEvents return false. Focus lost, minimised or sent to the
// background sets Engine::SetAway (and lets go of held keys) until the window is back; while away
// the loop idles. Offscreen (CI screenshots): no visible window (SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise, or a software renderer on a plain surface when no window can be
// made); the frame is width x height pixels, frame time is a fixed 1 / target frame rate and there
// is no pacing, so runs are as repeatable as headless ones; sound stays off.
//
// The platform installs its backends into the engine it was started with and removes them
// when destroyed or detached (Detach): destroy or detach the platform before that engine goes.
// Started again after Detach, it serves the new engine in the same window. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/input/Keys.h"
#include "engine/platform/Platform.h"
#include "engine/sdl/Letterbox.h"

namespace engine {

struct WindowOptions {
    std::string title;  // the application's (AppIdentity::title)
    // Folder with sprites/*.png and sounds/*.wav. Empty: an "assets" folder next to the program
    // or up to two levels above it.
    std::string assetsDir;
    bool offscreen = false;
    int width = 540;  // window size in points (offscreen: frame size in pixels)
    int height = 960;
    bool vsync = true;
    // False: frames are paced by whoever calls them (the browser's animation frames), so
    // EndFrame never waits for the target frame rate and leaves the vsync setting alone.
    bool pace = true;
    // False: each frame is drawn straight into the window (Renderer::DrawToWindow), not into
    // a frame image copied there; screenshots then have nothing to read.
    bool frameImage = true;
    // False: no sound device is opened; the caller installs an audio backend of its own (the
    // browser's Web Audio). The browser build has no SDL sound at all.
    bool sound = true;
    // The screen's safe area, asked at each layout: what a phone's notch, rounded corners and
    // home bar cover, in window points. Empty: none. The field stays inside it while the frame
    // reaches on to the window's edges (engine/sdl/Letterbox.h).
    std::function<Insets()> safeArea;
    // Told the field's place in the window (points) after each layout.
    std::function<void(const Letterbox&)> onLayout;
    // False: a window that only shows the game (a replay viewer): touches, the mouse, keys,
    // pads and typed text never reach the engine, leaving the window makes nobody away, and a
    // key press goes to onKey instead.
    bool gameInput = true;
    std::function<void(Key)> onKey;
};

// A platform that opens nothing until Start().
[[nodiscard]] std::unique_ptr<Platform> CreateSdlPlatform(const WindowOptions& options);

}  // namespace engine
