// The item counter and height warning on "Container Top".
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class FoodDetection : public engine::Component {
public:
    int itemCount = 0;

    void Reflect(engine::Fields& f) override { f.Field("itemCount", itemCount); }
    void WriteState(nlohmann::json& state) const override;
};

}  // namespace grubtide
