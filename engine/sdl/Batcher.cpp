/*
 * Shapes are appended to one shared vertex and index list until the texture changes, which sends
 * the list to SDL and starts a new one. Drawing order is therefore kept, and the caller must flush
 * after its last shape or that batch stays undrawn.
 */
#include "engine/sdl/Batcher.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
SDL_Vertex Vertex(Vec2 p, Vec2 uv, SDL_Color color) {
    return SDL_Vertex{{p.x, p.y}, color, {uv.x, uv.y}};
}
}  // namespace

void Batcher::Begin(SDL_Texture* texture) {
    // Must come before texture_ is replaced, because Flush draws the collected vertices with the
    // old texture.
    if (texture != texture_ && !vertices_.empty()) {
        Flush();
    }
    texture_ = texture;
}

void Batcher::Quad(SDL_Texture* texture, const Vec2 (&corners)[4], const Vec2 (&uv)[4],
                   SDL_Color color) {
    Begin(texture);
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back(Vertex(corners[i], uv[i], color));
    }
    // Two triangles share the diagonal from corner 0 to 2; a second quad in the batch has base 4
    // and adds 4, 5, 6, 4, 6, 7.
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i : quad) {
        indices_.push_back(base + i);
    }
}

void Batcher::Fan(SDL_Texture* texture, const Vec2* points, const Vec2* uv, int count,
                  SDL_Color color) {
    // Returning before Begin keeps a degenerate polygon from splitting the current batch.
    if (count < 3) {
        return;
    }
    Begin(texture);
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < count; ++i) {
        vertices_.push_back(Vertex(points[i], uv[i], color));
    }
    // Five points give three triangles: 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < count; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + i);
        indices_.push_back(base + i + 1);
    }
}

void Batcher::Flush() {
    if (vertices_.empty()) {
        return;
    }
    if (SDL_RenderGeometry(renderer_, texture_, vertices_.data(),
                           static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size())) != 0 &&
        !failed_) {
        // Only the first failure is logged, so a persistent error does not fill the log every
        // frame.
        failed_ = true;
        Log::Error(std::string("Drawing failed: ") + SDL_GetError());
    }
    ++calls_;
    if (capture_ != nullptr) {
        capture_->push_back({texture_, vertices_, indices_});
    }
    vertices_.clear();
    indices_.clear();
}

}  // namespace engine
