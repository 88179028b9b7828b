// The platform of headless runs: no window, no sound, a fixed frame time of 1/60 s and input
// from an InputScript. Runs as fast as the CPU allows, so the same seed and script give the same
// run.
//
// Before frame n (see InputScript.h for numbering), PollEvents applies that frame's events:
//   down / move / up  -> Input::PointerDown / PointerMove / PointerUp of finger 0
//   click NAME        -> Button::Click() on the active object named NAME with a button, as a
//                        tap at its centre would: refused (a warning naming what a tap there
//                        hits) when that tap would not press it (UiSystem::Reaches: covered by
//                        a panel, slid off the screen)
//   text NAME = TEXT  -> InputField::SetText(TEXT) on the first such object with an input field
//   key / pad         -> Input::KeyDown / KeyUp, PadButtonDown / PadButtonUp, SetPadAxis
//   focus lost|gained -> Engine::SetAway(true / false)
// Clicks and texts run inside frame n, right after input (through Engine::Dispatch), so their
// listeners see the frame's time and touches and their destroys and scene loads are queued as
// usual. A click on a missing, inactive or non-interactable button, and a text for a missing
// input field, log a warning and change nothing; so do clicks and texts aimed outside the
// holder while the engine is held (Engine::Hold), as a real tap would land on the overlay.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/runner/InputScript.h"

namespace engine {

class HeadlessPlatform final : public Platform {
public:
    static constexpr double kFrameTime = 1.0 / 60.0;

    // Captures the last frame into a PNG; given by a render backend that draws offscreen.
    using CaptureFn = std::function<bool(Engine&, const std::string& path, std::string* error)>;

    explicit HeadlessPlatform(InputScript script = {}, CaptureFn capture = nullptr);

    bool Start(Engine& engine, std::string* error) override;
    bool PollEvents(Engine& engine) override;
    double FrameTime(Engine& /*engine*/) override { return kFrameTime; }
    void EndFrame(Engine& /*engine*/) override {}
    // Without a capture function there is nothing to draw from: false with a message.
    bool Screenshot(Engine& engine, const std::string& path, std::string* error) override;

    [[nodiscard]] const InputScript& GetScript() const { return script_; }

private:
    static void Click(Engine& engine, const ScriptEvent& e);
    static void SetText(Engine& engine, const ScriptEvent& e);

    InputScript script_;
    CaptureFn capture_;
};

}  // namespace engine
