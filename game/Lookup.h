// Finding a named scene object's component, as the scene contract does everywhere.
#pragma once

#include <string_view>

#include "engine/core/Engine.h"

namespace grubtide {

// The T on the active object with that exact name, or null when either is missing.
template <class T>
[[nodiscard]] T* FindComponent(engine::Engine& engine, std::string_view objectName) {
    engine::GameObject* o = engine.Find(objectName);
    return o != nullptr ? o->GetComponent<T>() : nullptr;
}

}  // namespace grubtide
