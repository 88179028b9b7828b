/*
 * Passes a component's state changes and routine calls on to the engine of its object. The empty
 * base hooks report themselves as unused when they run, so a component that overrides one never
 * sets that bit.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

// Before the component is attached to an object only the flag changes, with no notice to the
// engine. Setting the same value again does nothing.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (gameObject_ != nullptr) {
        gameObject_->GetEngine().OnEnabledChanged(*this);
    }
}

void Component::MarkUnused(Hook hook) {
    unusedHooks_ |= hook;
    if (gameObject_ != nullptr) {
        gameObject_->hooksToCheck_ = true;
        gameObject_->GetEngine().OnHooksChanged();
    }
}

void Component::OnPhysicsStep() {
    MarkUnused(kHookPhysicsStep);
}

void Component::OnFrame() {
    MarkUnused(kHookFrame);
}

void Component::OnContact(const Contact& /*contact*/) {
    MarkUnused(kHookContact);
}

void Component::OnTriggerEnter(Collider2D& /*other*/) {
    MarkUnused(kHookTriggerEnter);
}

void Component::OnTriggerStay(Collider2D& /*other*/) {
    MarkUnused(kHookTriggerStay);
}

void Component::OnTriggerExit(Collider2D& /*other*/) {
    MarkUnused(kHookTriggerExit);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !removed_ && gameObject_ != nullptr && gameObject_->ActiveInHierarchy();
}

// Needs an attached object, and so do the routine methods below, which go through here.
Engine& Component::GetEngine() const {
    return gameObject_->GetEngine();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return GetEngine().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    GetEngine().StopRoutine(*this, handle);
}

void Component::StopAllRoutines() {
    GetEngine().StopAllRoutines(*this);
}

}  // namespace engine
