/*
 * Keeps one factory per name and builds components from those names on request, tagging each with
 * the key it was made from.
 */
#include "engine/core/ComponentRegistry.h"

#include "base/Check.h"
#include "engine/core/Component.h"

namespace engine {

void ComponentRegistry::Register(const std::string& name, Factory factory) {
    BASE_CHECK(!factories_.contains(name), "a component name is registered once");
    factories_[name] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        return nullptr;
    }
    auto c = it->second();
    if (c != nullptr) {
        c->SetTypeName(it->first);
    }
    return c;
}

bool ComponentRegistry::Has(std::string_view name) const {
    return factories_.contains(name);
}

// The map keeps its keys sorted, so names come out in ascending order whatever the order of
// registration.
std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, factory] : factories_) {
        out.push_back(name);
    }
    return out;
}

}  // namespace engine
