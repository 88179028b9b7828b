/*
 * Keeps an object's layer, active flag and component list, and reports changes to the engine,
 * which runs the hooks. While building_ is set, activation changes and added components go
 * unreported. Hook masks hold a bit per component index for each hook kind.
 */
#include "engine/core/GameObject.h"

#include "base/Check.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, int id, std::string name)
    : name(std::move(name)), engine_(&engine), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    BASE_CHECK(layer >= 0 && layer <= 31, "a layer is 0..31");
    if (layer != layer_) {
        layer_ = layer;
        transform_.NoteChange();  // physics filters by layer
    }
}

// Looks at ancestors only, not this object's own flag; a root object gets true.
bool GameObject::ParentsActive() const {
    for (const GameObject* o = transform_.Parent(); o != nullptr; o = o->transform_.Parent()) {
        if (!o->activeSelf_) {
            return false;
        }
    }
    return true;
}

void GameObject::RefreshHooks() {
    static_assert(std::tuple_size_v<decltype(hookMasks_)> == Component::kHookKinds);
    hookMasks_.fill(0);
    for (size_t j = 0; j < components_.size(); ++j) {
        const Component& c = *components_[j];
        // A removed component keeps its index but gets no bit: with index 1 of three removed, only
        // 0 and 2 can be marked.
        if (c.removed_) {
            continue;
        }
        const std::uint32_t bit = HookBit(j);
        for (size_t h = 0; h < hookMasks_.size(); ++h) {
            if (c.MayUse(static_cast<Component::Hook>(1u << h))) {
                hookMasks_[h] |= bit;
            }
        }
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    // Must be read before the flag changes, as the engine is told the earlier state.
    const bool wasActive = ActiveInHierarchy();
    activeSelf_ = active;
    PropagateActive(wasActive);
}

void GameObject::PropagateActive(bool wasActive) {
    if (building_) {
        return;
    }
    engine_->OnActiveChanged(*this, wasActive);
}

bool GameObject::IsRemoved(const Component& c) {
    return c.IsRemoved();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    BASE_CHECK(component != nullptr, "AddComponent needs a component");
    Component* c = component.get();
    c->gameObject_ = this;
    c->transform_ = &transform_;
    c->loadedScene_ = scene_;
    components_.push_back(std::move(component));
    ComponentsChanged();
    // A new component is marked for every hook kind until RefreshHooks narrows the masks by
    // MayUse. Its index is size minus one: the third component gets index 2.
    for (auto& mask : hookMasks_) {
        mask |= HookBit(components_.size() - 1);
    }
    // Comes last, so the engine sees the component with its owner, transform and scene set.
    if (!building_) {
        engine_->OnComponentAdded(*c);
    }
    return c;
}

void GameObject::RemoveComponent(Component& component) {
    engine_->Destroy(component);
}

}  // namespace engine
