#include "engine/render/SpriteRenderer.h"

namespace engine {

void SpriteRenderer::Reflect(Fields& f) {
    f.Field("sprite", sprite);
    f.Field("uprightSprite", uprightSprite);
    f.Field("color", color);
    f.Field("size", size);
    f.Field("sortingLayer", sortingLayer);
    f.Field("sortingOrder", sortingOrder);
    f.Field("flipX", flipX);
    f.Field("flipY", flipY);
}

}  // namespace engine
