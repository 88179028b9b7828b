// Field binding by name: a component lists its content-settable fields in Reflect(), and the
// content loader (or any other visitor: dumps, editors, tests) walks them.
//
//   void Reflect(Fields& f) override {
//       f.Field("listSize", listSize);
//       f.Field("dropObjects", dropObjects);   // std::vector<TemplateRef>
//       f.Field("bounds", bounds);             // Ref<Bounds>: an object name in content
//   }
//
// Supported: int, float, bool, std::string, Vec2, Vec3, Color, Ref<GameObject>, Ref<T> for any
// component type T (bound to the first T on the named object), TemplateRef, and std::vector of
// any of these except bool; Event fields; and named methods that events in content may call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class GameObject;
struct Template;

// A reference to an object template of the loaded content; templates live as long as the engine.
struct TemplateRef {
    const Template* get = nullptr;
    explicit operator bool() const { return get != nullptr; }
    bool operator==(const TemplateRef&) const = default;
    [[nodiscard]] const std::string& Name() const;
};

class Fields;

// Binds a Ref<T> to the T on a given object without knowing T.
struct ComponentRefSlot {
    const char* typeName = "";
    void* ref = nullptr;
    bool (*bind)(void* ref, GameObject* object) = nullptr;  // false when the object lacks a T
    // Whether a component is a T: lets the loader check a reference before objects exist.
    bool (*accepts)(const Component* component) = nullptr;
};

// A list field: the visitor resizes it and then visits each element through Field().
struct ListSlot {
    void* vec = nullptr;
    size_t (*size)(void* vec) = nullptr;
    void (*resize)(void* vec, size_t n) = nullptr;
    void (*visit)(void* vec, size_t index, Fields& fields, std::string_view name) = nullptr;
};

class Fields {
public:
    virtual ~Fields() = default;

    virtual void Field(std::string_view name, int& value) = 0;
    virtual void Field(std::string_view name, float& value) = 0;
    virtual void Field(std::string_view name, bool& value) = 0;
    virtual void Field(std::string_view name, std::string& value) = 0;
    virtual void Field(std::string_view name, Vec2& value) = 0;
    virtual void Field(std::string_view name, Vec3& value) = 0;
    virtual void Field(std::string_view name, Color& value) = 0;
    virtual void Field(std::string_view name, Ref<GameObject>& value) = 0;
    virtual void Field(std::string_view name, TemplateRef& value) = 0;
    virtual void Field(std::string_view name, ComponentRefSlot slot) = 0;
    virtual void Field(std::string_view name, ListSlot slot) = 0;
    // An event whose persistent calls content may bind: [{"object", "component", "method"}].
    virtual void Field(std::string_view name, Event& value) = 0;
    // A public operation that content may bind to an event (a button's click). No-op for
    // visitors that only care about fields.
    virtual void Method(std::string_view /*name*/, std::function<void()> /*call*/) {}

    template <class T>
    requires(std::derived_from<T, Component>) void Field(std::string_view name, Ref<T>& value) {
        ComponentRefSlot slot;
        slot.typeName = typeid(T).name();
        slot.ref = &value;
        slot.bind = [](void* ref, GameObject* object) -> bool {
            T* c = object != nullptr ? FindComponent<T>(object) : nullptr;
            *static_cast<Ref<T>*>(ref) = c;
            return c != nullptr || object == nullptr;
        };
        slot.accepts = [](const Component* c) -> bool {
            return dynamic_cast<const T*>(c) != nullptr;
        };
        Field(name, slot);
    }

    template <class T>
    void Field(std::string_view name, std::vector<T>& value) {
        static_assert(!std::is_same_v<T, bool>, "bool lists are not supported");
        ListSlot slot;
        slot.vec = &value;
        slot.size = [](void* v) { return static_cast<std::vector<T>*>(v)->size(); };
        slot.resize = [](void* v, size_t n) { static_cast<std::vector<T>*>(v)->resize(n); };
        slot.visit = [](void* v, size_t i, Fields& f, std::string_view n) {
            f.Field(n, (*static_cast<std::vector<T>*>(v))[i]);
        };
        Field(name, slot);
    }

private:
    template <class T>
    static T* FindComponent(GameObject* object);
};

}  // namespace engine

#include "engine/core/GameObject.h"

template <class T>
T* engine::Fields::FindComponent(GameObject* object) {
    return object->GetComponent<T>();
}
