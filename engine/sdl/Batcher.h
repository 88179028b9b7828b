// Collects textured, coloured triangles and hands them to SDL_RenderGeometry in one call per
// run of the same texture, so a frame of hundreds of sprites costs a handful of calls when
// neighbours in drawing order share pictures. Internal to the SDL renderer; main thread only.
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/core/Math.h"

namespace engine {

// One SDL_RenderGeometry call as the batcher made it.
struct GeometryCall {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

class Batcher {
public:
    explicit Batcher(SDL_Renderer* renderer) : renderer_(renderer) {}

    // Four corners in pixels, in order around the quad (e.g. top left, top right, bottom
    // right, bottom left), with their texture coordinates. texture may be null (plain colour).
    void Quad(SDL_Texture* texture, const Vec2 (&corners)[4], const Vec2 (&uv)[4], SDL_Color color);
    // A convex polygon as a fan around point 0.
    void Fan(SDL_Texture* texture, const Vec2* points, const Vec2* uv, int count, SDL_Color color);
    // Draws what is collected.
    void Flush();

    [[nodiscard]] int Calls() const { return calls_; }
    void ResetStats() { calls_ = 0; }
    // Copies every call from now on into calls too (null: stop).
    void Capture(std::vector<GeometryCall>* calls) { capture_ = calls; }

private:
    void Begin(SDL_Texture* texture);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int calls_ = 0;
    bool failed_ = false;
    std::vector<GeometryCall>* capture_ = nullptr;
};

}  // namespace engine
