// The lose boundary: ends a game when a food enters its volume, owns the end panel and the
// continue operation, and holds the input gate canClick.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class Bounds : public engine::Component {
public:
    // The input gate: true lets the player aim and drop.
    bool canClick = true;

    void Reflect(engine::Fields& f) override { f.Field("canClick", canClick); }
};

}  // namespace grubtide
