// Holds the frame rate at target: vertical sync off and the platform's target frame rate set
// on load, and set again in any frame in which it differs (a change applies from the next
// frame).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class FPSLimiter : public engine::Component {
public:
    int target = 60;  // frames per second

    void OnLoad() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
