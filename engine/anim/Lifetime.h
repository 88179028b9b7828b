// Removes its own object `seconds` of scaled time after it starts: effects that play once and
// go (a burst with a score floating up from it). A frozen game keeps them until time runs.
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Lifetime : public Component {
public:
    float seconds = 1.0f;

    void OnStart() override;
    void Reflect(Fields& f) override;
};

}  // namespace engine
