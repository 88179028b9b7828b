// Removes its own object 0.2 s after it starts; short-lived effects carry it.
#pragma once

#include "engine/core/Component.h"

namespace grubtide {

class Destroy : public engine::Component {
public:
    void OnStart() override;
};

}  // namespace grubtide
