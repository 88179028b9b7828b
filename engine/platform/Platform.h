// What the runner needs from the machine it runs on: events, frame time, presenting a frame.
// The headless platform uses a fixed frame time and scripted input; the SDL platform opens a
// window, reads touches and the mouse, draws and plays sound.
#pragma once

#include <string>

namespace engine {

class Engine;

class Platform {
public:
    virtual ~Platform() = default;
    // Called once before the first frame, after content is loaded.
    virtual bool Start(Engine& engine, std::string* error) = 0;
    // Moves pending events into the engine's input. False when the user closed the window.
    virtual bool PollEvents(Engine& engine) = 0;
    // Real seconds the coming frame stands for (headless: a fixed 1/60 s).
    virtual double FrameTime(Engine& engine) = 0;
    // After Engine::Frame: draw and present the frame, pace to the target frame rate.
    virtual void EndFrame(Engine& engine) = 0;
    // Writes a PNG of the last frame. False with a message if there is nothing to capture.
    virtual bool Screenshot(Engine& engine, const std::string& path, std::string* error) = 0;
    // The engine this platform was started with is about to go while the platform stays (a
    // replay viewer's window, kept while each seek plays the run again in a new engine): it
    // takes its backends out of that engine, and may then be started with another, keeping
    // its window. Platforms that serve one engine only need nothing here.
    virtual void Detach(Engine& /*engine*/) {}
};

}  // namespace engine
