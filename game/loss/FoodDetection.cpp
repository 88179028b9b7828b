#include "game/loss/FoodDetection.h"

#include <nlohmann/json.hpp>

namespace grubtide {

void FoodDetection::WriteState(nlohmann::json& state) const {
    state["itemCount"] = itemCount;
}

}  // namespace grubtide
