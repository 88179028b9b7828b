// A scene object: name, tag, layer, active flag, transform and components.
//
// Objects are created and owned by the Engine (CreateObject, Instantiate, scene loads) and
// deleted by it at the end of the frame in which Destroy takes effect. Hold them through
// Ref<GameObject>. The integer id is unique for the whole run and never reused.
// Main thread only.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Recycled.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class Engine;
struct SceneInfo;

class GameObject final : public Object {
public:
    GameObject(Engine& engine, int id, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    [[nodiscard]] int Id() const { return id_; }
    [[nodiscard]] int Layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31
    [[nodiscard]] bool CompareTag(std::string_view t) const { return SameText(tag, t); }
    // Equal texts, compared from the end: tags such as "Food1" .. "Food11" differ in their last
    // letters, and lookups by tag compare against every object.
    [[nodiscard]] static bool SameText(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = a.size(); i-- > 0;) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] bool ActiveSelf() const { return activeSelf_; }
    // Active and every parent active too: only such objects are found and receive calls.
    [[nodiscard]] bool ActiveInHierarchy() const {
        return activeSelf_ && (transform_.Parent() == nullptr || ParentsActive());
    }
    void SetActive(bool active);

    [[nodiscard]] Transform& GetTransform() { return transform_; }
    [[nodiscard]] const Transform& GetTransform() const { return transform_; }
    [[nodiscard]] Engine& GetEngine() const { return *engine_; }

    // The scene the object belongs to now (the keep-across-loads scene once kept).
    [[nodiscard]] const std::shared_ptr<SceneInfo>& Scene() const { return scene_; }
    // True once Destroy was called on it (it still exists until the end of the frame).
    [[nodiscard]] bool IsDestroying() const { return destroying_; }

    // First component of type T (in the order they were added), enabled or not. The last few
    // answers are kept until a component comes or goes: many components ask every frame, and
    // each dynamic_cast that fails compares type names.
    template <class T>
    [[nodiscard]] T* GetComponent() const {
        const void* key = &typeid(T);
        for (const Found& f : found_) {
            if (f.key == key && f.version == componentsVersion_) {
                return static_cast<T*>(f.component);
            }
        }
        T* result = nullptr;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !IsRemoved(*c)) {
                result = t;
                break;
            }
        }
        found_[nextFound_++ % found_.size()] = Found{key, result, componentsVersion_};
        return result;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !IsRemoved(*c)) {
                out.push_back(t);
            }
        }
        return out;
    }
    // First component of type T on this object or any of its children, depth first.
    template <class T>
    [[nodiscard]] T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (GameObject* child : transform_.Children()) {
            if (T* t = child->GetComponentInChildren<T>()) {
                return t;
            }
        }
        return nullptr;
    }

    // Adds a component. Its load hook runs at once (and its enable hook if the object is active),
    // unless the object is still being built by a scene or template load, which runs them later.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    // Stops the component's calls and routines at once; it is deleted at the end of the frame.
    void RemoveComponent(Component& component);

    // The components in the order they were added (in recycled memory, Recycled.h).
    using ComponentList =
        std::vector<std::unique_ptr<Component>, recycled::Allocator<std::unique_ptr<Component>>>;
    [[nodiscard]] const ComponentList& Components() const { return components_; }

    // Whether some component here may still use the hook (engine internal: the frame walks and
    // the physics events pass over objects whose components all proved not to).
    [[nodiscard]] bool MayUse(std::uint8_t hook) const { return HookMask(hook) != 0; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class ContactEvents;
    static bool IsRemoved(const Component& c);
    void PropagateActive(bool wasActive);
    // A component was added, removed or deleted: answers kept by GetComponent are void.
    void ComponentsChanged() { ++componentsVersion_; }
    [[nodiscard]] bool ParentsActive() const;

    Engine* engine_;
    int id_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroying_ = false;
    bool building_ = false;  // being created by a loader: hooks wait until binding is done
    // Which components may still use each hook (Component::Hook): bit j for component j, bit
    // 31 for all from the 31st on. A bit is cleared once its component's hook proved to be the
    // empty base version, so walks and events touch only components that do something.
    static constexpr std::size_t kMaskedComponents = 31;
    [[nodiscard]] static std::uint32_t HookBit(std::size_t component) {
        return 1u << (component < kMaskedComponents ? component : kMaskedComponents);
    }
    [[nodiscard]] std::uint32_t HookMask(std::uint8_t hook) const {
        return hookMasks_[static_cast<std::size_t>(std::countr_zero(hook))];
    }
    // Recomputes the masks from the components' own flags.
    void RefreshHooks();
    std::array<std::uint32_t, 6> hookMasks_ = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    bool hooksToCheck_ = false;  // a component here just proved one of its hooks empty
    Transform transform_;
    std::shared_ptr<SceneInfo> scene_;
    ComponentList components_;
    struct Found {
        const void* key = nullptr;  // &typeid(T)
        void* component = nullptr;  // the T*, or null for none
        std::uint64_t version = 0;
    };
    mutable std::array<Found, 4> found_{};
    mutable std::uint8_t nextFound_ = 0;
    std::uint64_t componentsVersion_ = 1;
};

}  // namespace engine
