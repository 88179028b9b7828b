// Finding a named scene object's component, as the scene contract does everywhere.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Engine.h"

namespace grubtide {

// The T on the active object with that exact name, or null when either is missing.
template <class T>
[[nodiscard]] T* FindComponent(engine::Engine& engine, std::string_view objectName) {
    engine::GameObject* o = engine.Find(objectName);
    return o != nullptr ? o->GetComponent<T>() : nullptr;
}

// FindComponent's answer for one name, kept while the object tree stays as it was (the engine's
// StructureVersion: no object or component came, went, switched on or off or moved): for the
// lookups made every frame, which would otherwise walk every object each time. Objects keep
// their names once they are in play (Instantiate names its copies before they join).
template <class T>
class FoundByName {
public:
    explicit FoundByName(std::string_view objectName) : name_(objectName) {}
    [[nodiscard]] T* Get(engine::Engine& engine) const {
        if (version_ != engine.StructureVersion()) {
            found_ = FindComponent<T>(engine, name_);
            version_ = engine.StructureVersion();
        }
        return found_.Get();
    }

private:
    std::string_view name_;  // a name of the scene contract, which outlives the lookup
    mutable engine::Ref<T> found_;
    mutable std::uint64_t version_ = 0;  // 0: never looked
};

}  // namespace grubtide
