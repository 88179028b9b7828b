// The browser front end: what a web page adds to the SDL front end, which emscripten's SDL runs
// in the page (WebGL into the page's canvas, its touches and mouse, Web Audio).
//
// - Frames come from the page's animation frames (RunInBrowser) in every scene, at the game's
//   target frame rate (FramePacer: every second refresh of a 120 Hz screen), and none while
//   the tab is hidden, where the browser stops them. The vsync setting changes nothing here
//   (in emscripten's SDL, vsync off would move the loop to timers, flat out). The game holds there
//   and goes on where it stopped when the tab returns: the first frame after is one ordinary frame
//   long, not the time the tab was away, and the page suspends and resumes the sound.
// - The preference folder is durable: a save is in the browser's storage (localStorage) when its
//   fsync returns, as a file on the desktop is on the disk (engine/web/browser.js).
// - A focused input field brings up the phone's keyboard through a hidden text field of the
//   page; what is typed there reaches the field as typed text and editing keys.
// - The page learns when the first frame is drawn (it then takes its loading screen away).
// - Services' work (base/WorkerQueue without threads) runs after each frame.
// Main thread only. Browser build only.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/runner/Runner.h"
#include "engine/sdl/SdlPlatform.h"

namespace engine {

// Mounts the durable folder at prefDir (restoring what was saved there before; an empty prefDir
// mounts none) and makes the platform; nothing opens until Start(). `options.pace` is ignored:
// the page paces. With `options.gameInput` off (a viewer) it plays no sound and hands the game
// no input, and it can be detached and started again with another engine.
[[nodiscard]] std::unique_ptr<Platform> CreateBrowserPlatform(WindowOptions options,
                                                              const std::string& prefDir);

// RunnerSetup::windowFrames for the browser: hands the session to the page's animation frames
// and returns at once with an empty message; when the run ends (the game quits), the session is
// finished and its message written to the console.
[[nodiscard]] RunResult RunInBrowser(std::unique_ptr<RunSession> session);

}  // namespace engine
