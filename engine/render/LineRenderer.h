// Draws a polyline of flat-coloured segments.
//
// Points are in world units: world positions when useWorldSpace is true, else positions in the
// object's own space (moved, rotated and scaled with it). `width` is in world units. A positive
// dashLength draws dashes of that length separated by gapLength. Lines sort with sprites by
// sortingLayer and sortingOrder.
// Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class LineRenderer : public Component {
public:
    std::vector<Vec3> points;
    float width = 8.0f;
    Color color;
    bool useWorldSpace = true;
    float dashLength = 0.0f;  // 0 = solid
    float gapLength = 0.0f;
    int sortingLayer = 0;
    int sortingOrder = 0;

    [[nodiscard]] int PositionCount() const { return static_cast<int>(points.size()); }
    void SetPositionCount(int count) { points.resize(count > 0 ? static_cast<size_t>(count) : 0); }
    // Sets point i; out-of-range indices are ignored.
    void SetPosition(int index, Vec3 point);

    void Reflect(Fields& f) override;
};

}  // namespace engine
