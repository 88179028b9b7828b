// Base of every behaviour attached to a GameObject.
//
// Lifecycle (each hook is a no-op unless overridden; see Engine.h for one frame's order):
//   OnLoad        once, when the object is created (for scene objects: after the whole scene
//                 exists and its fields are bound, in file order)
//   OnEnable      after OnLoad, and each time the component or its object becomes active again
//   OnDisable     each time it stops being active-and-enabled, and before OnDestroy
//   OnStart       once, just before its first physics step or frame, if enabled then
//   OnPhysicsStep each fixed physics step (0.02 s of scaled time)
//   OnContact / OnTriggerEnter / OnTriggerStay / OnTriggerExit   after each physics step
//   OnFrame       each frame
//   OnDestroy     when its object or the component itself is deleted at the end of a frame
//   OnQuit        when the application quits, before anything is destroyed
//   OnAway        when the player leaves the app (away true: focus lost, minimised, a hidden
//                 tab) and when they come back; at the start of the next frame (Engine::SetAway)
// A switched-off component (enabled false) gets no OnStart, OnPhysicsStep or OnFrame calls, but
// its methods still work when called and the routines it started keep running.
// Main thread only.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider2D;
class Engine;
class Fields;
class GameObject;
class Transform;
struct Contact;
struct SceneInfo;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    virtual void OnLoad() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    // The engine stops calling these six on a component once their empty base version has run,
    // so every frame, step and contact reaches only the components that use it. An override
    // must therefore not call the base version (Component::OnFrame and the like).
    virtual void OnPhysicsStep();
    virtual void OnFrame();
    virtual void OnContact(const Contact& contact);
    virtual void OnTriggerEnter(Collider2D& other);
    virtual void OnTriggerStay(Collider2D& other);
    virtual void OnTriggerExit(Collider2D& other);
    virtual void OnDestroy() {}
    virtual void OnQuit() {}
    virtual void OnAway(bool /*away*/) {}

    // Names the fields that content may set, by name (see Fields.h).
    virtual void Reflect(Fields& /*fields*/) {}
    // Adds what the component chooses to expose to the headless dump's "state" object.
    virtual void WriteState(nlohmann::json& /*state*/) const {}

    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy, and not removed.
    [[nodiscard]] bool IsActiveAndEnabled() const;

    [[nodiscard]] GameObject& GetGameObject() const { return *gameObject_; }
    [[nodiscard]] Transform& GetTransform() const { return *transform_; }
    [[nodiscard]] Engine& GetEngine() const;
    // The scene this component was loaded in; stays the same when its object is kept across loads.
    [[nodiscard]] const std::shared_ptr<SceneInfo>& LoadedScene() const { return loadedScene_; }

    // Starts a routine owned by this component. Its first step runs now, inside this call.
    // It ends when it returns, when stopped, or when this component is destroyed or removed
    // (also when the component whose method it runs is gone). Switching this off does not stop it.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // The name the component was registered under (empty for components made in code). The
    // text must outlive the component: the registry's own copy, or a literal.
    [[nodiscard]] std::string_view TypeName() const { return typeName_; }
    void SetTypeName(std::string_view name) { typeName_ = name; }

    // A component that maps keys and pads onto controls keeps its OnFrame while the engine is
    // held (Engine::Hold), so the holder's controls can be reached without touch. Off by default.
    void SetRunsWhileHeld(bool runs) { runsWhileHeld_ = runs; }
    [[nodiscard]] bool RunsWhileHeld() const { return runsWhileHeld_; }

    [[nodiscard]] bool HasStarted() const { return started_; }
    [[nodiscard]] bool IsRemoved() const { return removed_; }

    // The hooks the engine stops calling once their empty base version has run; one bit each.
    enum Hook : std::uint8_t {
        kHookPhysicsStep = 1,
        kHookFrame = 2,
        kHookContact = 4,
        kHookTriggerEnter = 8,
        kHookTriggerStay = 16,
        kHookTriggerExit = 32,
    };
    static constexpr int kHookKinds = 6;
    // Whether this may still use the hook (its base version has not run).
    [[nodiscard]] bool MayUse(Hook hook) const { return (unusedHooks_ & hook) == 0; }

private:
    friend class Engine;
    friend class GameObject;

    // The base version of a hook ran: the component does not use it.
    void MarkUnused(Hook hook);

    // The flags first: every frame walk reads them, and here they share a cache line with the
    // object's vtable pointer.
    bool enabled_ = true;
    bool loaded_ = false;
    bool started_ = false;
    bool removed_ = false;
    bool enableNotified_ = false;   // OnEnable delivered and OnDisable not yet
    std::uint8_t unusedHooks_ = 0;  // Hook bits whose empty base version has run
    bool runsWhileHeld_ = false;    // OnFrame also while the engine is held
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, kept here for the per-step physics sync
    std::shared_ptr<SceneInfo> loadedScene_;
    std::string_view typeName_;
};

}  // namespace engine
