/*
 * Bounds-checked writes to a line's points, and the names under which its fields are handed to
 * Fields.
 */
#include "engine/render/LineRenderer.h"

namespace engine {

void LineRenderer::SetPosition(int index, Vec3 point) {
    // Never grows the list: with 3 points, index 3 changes nothing.
    if (index >= 0 && index < static_cast<int>(points.size())) {
        points[static_cast<size_t>(index)] = point;
    }
}

void LineRenderer::Reflect(Fields& f) {
    f.Field("points", points);
    f.Field("width", width);
    f.Field("color", color);
    f.Field("useWorldSpace", useWorldSpace);
    f.Field("dashLength", dashLength);
    f.Field("gapLength", gapLength);
    f.Field("sortingLayer", sortingLayer);
    f.Field("sortingOrder", sortingOrder);
}

}  // namespace engine
