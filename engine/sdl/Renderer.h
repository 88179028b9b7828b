// The SDL renderer backend: draws the scene into an image of the play field.
//
// Each Render (Engine frame step 9) draws, into a frame image (or straight into the window's
// frame box: DrawToWindow): the main camera's background, every active SpriteRenderer and
// LineRenderer (by sortingLayer, then sortingOrder, then picture, then hierarchy order), then
// every active UI control (by canvas order, control order, hierarchy order). The frame may reach
// past the field on each side (SetMargins): there it shows what the world and the controls have
// beyond the field, and sprites pinned to a screen edge move out with the edge. The platform
// shows that image letterboxed in the window; the last one stays readable for screenshots.
// Pictures come from
// <assetsDir>/sprites/<name>.png; text uses DejaVu Sans.
//
// The SDL renderer is borrowed and must outlive this object. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct GeometryCall;  // engine/sdl/Batcher.h

struct RenderStats {
    int sprites = 0;      // sprites and line segments drawn
    int controls = 0;     // UI controls drawn
    int drawCalls = 0;    // geometry submissions after batching
    int textures = 0;     // pictures loaded so far
    int textEntries = 0;  // rendered strings kept
};

class Renderer final : public RenderBackend {
public:
    Renderer(SDL_Renderer* renderer, const std::string& assetsDir);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Pixel size of the field image (the letterboxed area of the window at drawable size).
    // Takes effect at the next Render. Sizes below 1 become 1.
    void SetFieldSize(int width, int height);
    [[nodiscard]] int FieldWidth() const;
    [[nodiscard]] int FieldHeight() const;
    // Pixels the frame reaches past the field on each side (left, top, right, bottom); 0 by
    // default. Takes effect at the next Render. Negative values count as 0.
    void SetMargins(int left, int top, int right, int bottom);
    // Pixel size of the whole frame: the field and its margins.
    [[nodiscard]] int FrameWidth() const;
    [[nodiscard]] int FrameHeight() const;
    // Where the frame's box (the field's, with its margins) sits in the window, in pixels from
    // its top left (DrawToWindow only).
    void SetFieldOrigin(int x, int y);
    // On: each frame is drawn straight into the window (black round the frame's box) for the
    // caller to present, with no frame image: no copy of the whole frame, and no render target
    // to bind, whose framebuffer check makes a browser's WebGL wait for the GPU every frame.
    // There is then no last frame to read (ReadPixels fails). Off (the default): the image.
    void DrawToWindow(bool on);
    [[nodiscard]] bool DrawsToWindow() const;

    void Render(Engine& engine) override;
    // The render device lost every texture (phones, Direct3D): pictures, labels and the frame
    // image are made again from the next Render on.
    void DeviceReset();

    // The last frame drawn, owned by the renderer; null before the first Render, and always
    // while drawing to the window.
    [[nodiscard]] SDL_Texture* FieldTexture() const;
    [[nodiscard]] bool HasFrame() const;
    // Copies the last frame (field and margins) as RGBA bytes, row by row from the top. False with
    // a message if nothing has been drawn yet.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, std::string* error);
    // Writes the last frame as a PNG file.
    bool SavePng(const std::string& path, std::string* error);

    [[nodiscard]] const RenderStats& Stats() const;
    // Benchmarks: the SDL_RenderGeometry calls of the next frame drawn are copied into calls
    // (replayed, they draw the same picture with nothing else to do).
    void CaptureNextFrame(std::vector<GeometryCall>* calls);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
