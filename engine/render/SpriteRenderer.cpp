/*
 * Turns the screenEdge text into a direction, reports a name it does not know when the component
 * loads, and hands the sprite's fields to Fields.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

int SpriteRenderer::PinnedEdge() const {
    if (screenEdge == "top") {
        return 1;
    }
    return screenEdge == "bottom" ? -1 : 0;
}

void SpriteRenderer::OnLoad() {
    // PinnedEdge gives 0 for no edge as well as for an unknown name, so empty text is ruled out
    // first.
    if (!screenEdge.empty() && PinnedEdge() == 0) {
        Log::Error("SpriteRenderer on \"" + GetGameObject().name + "\": unknown screenEdge \"" +
                   screenEdge + "\" (use top, bottom or nothing); drawing it where it is");
    }
}

void SpriteRenderer::Reflect(Fields& f) {
    f.Field("sprite", sprite);
    f.Field("uprightSprite", uprightSprite);
    f.Field("color", color);
    f.Field("size", size);
    f.Field("sortingLayer", sortingLayer);
    f.Field("sortingOrder", sortingOrder);
    f.Field("flipX", flipX);
    f.Field("flipY", flipY);
    f.Field("screenEdge", screenEdge);
}

}  // namespace engine
