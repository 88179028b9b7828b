/*
 * Holds a collider's settings and tells the physics world when a change concerns its fixtures.
 * OnLoad connects it to the world; before that physics_ is null and the setters reach no further
 * than the fields. Shape and trigger changes mark the collider for a rebuild, while material
 * values are written into the fixtures it already has. A sorted list of ids remembers what has
 * entered a first-entries trigger.
 */
#include "engine/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/physics/FixtureData.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider2D::~Collider2D() {
    if (physics_ != nullptr) {
        physics_->Internals().Unregister(*this);
    }
}

void Collider2D::Reflect(Fields& fields) {
    fields.Field("isTrigger", isTrigger_);
    fields.Field("firstEntriesOnly", firstEntriesOnly_);
    fields.Field("offset", offset_);
    fields.Field("density", density_);
    fields.Field("friction", friction_);
    fields.Field("restitution", restitution_);
}

void Collider2D::OnLoad() {
    physics_ = &GetEngine().GetPhysics();
    physics_->Internals().Register(*this);
}

void Collider2D::SetFirstEntriesOnly(bool on) {
    if (firstEntriesOnly_ == on) {
        return;
    }
    firstEntriesOnly_ = on;
    if (on) {
        entered_.reserve(64);  // a full container's worth, so entries never grow it mid-play
    } else {
        // Forgets who came in, so HasEntered is false for every id from here on.
        entered_.clear();
    }
    if (physics_ != nullptr) {
        physics_->Internals().FirstEntriesChanged(*this);
    }
}

bool Collider2D::HasEntered(std::uint64_t colliderId) const {
    // The binary search relies on RecordEntry keeping the ids sorted.
    return std::binary_search(entered_.begin(), entered_.end(), colliderId);
}

void Collider2D::RecordEntry(std::uint64_t colliderId) {
    const auto it = std::lower_bound(entered_.begin(), entered_.end(), colliderId);
    // Inserting at the lower bound keeps the list sorted and free of duplicates: with 3 and 9 on
    // record, 5 goes between them, and a second 5 changes nothing.
    if (it == entered_.end() || *it != colliderId) {
        entered_.insert(it, colliderId);
    }
}

void Collider2D::ForgetEntry(std::uint64_t colliderId) {
    const auto it = std::lower_bound(entered_.begin(), entered_.end(), colliderId);
    if (it != entered_.end() && *it == colliderId) {
        entered_.erase(it);
    }
}

void Collider2D::OnEnable() {
    // Set even without a world, because ShapeChanged ignores a collider that is not wanted.
    wanted_ = true;
    if (physics_ != nullptr) {
        physics_->Internals().MarkDirty(*this);
    }
}

void Collider2D::OnDisable() {
    wanted_ = false;
    if (physics_ != nullptr) {
        physics_->Internals().RemoveFixtures(*this);
    }
}

void Collider2D::OnDestroy() {
    if (physics_ != nullptr) {
        physics_->Internals().Unregister(*this);
    }
}

void Collider2D::ShapeChanged() {
    // A switched-off collider is not marked here; OnEnable marks it, so changes made meanwhile are
    // picked up then.
    if (physics_ != nullptr && wanted_) {
        physics_->Internals().MarkDirty(*this);
    }
}

void Collider2D::SetTrigger(bool trigger) {
    if (isTrigger_ != trigger) {
        isTrigger_ = trigger;
        ShapeChanged();  // a new fixture: touching pairs end and start again as the new kind
    }
}

void Collider2D::SetOffset(Vec2 offset) {
    if (!(offset_ == offset)) {
        offset_ = offset;
        ShapeChanged();
    }
}

void Collider2D::ApplyMaterial() {
    for (b2Fixture* f : fixtures_) {
        // In Box2D this leaves the body's mass as it was; the world is told below that the body's
        // fixtures changed.
        f->SetDensity(density_);
        f->SetFriction(friction_);
        f->SetRestitution(restitution_);
    }
    if (physics_ != nullptr && body_ != nullptr) {
        physics_->Internals().FixturesChanged(body_);
    }
}

void Collider2D::SetDensity(float density) {
    density_ = density;
    ApplyMaterial();
}

void Collider2D::SetFriction(float friction) {
    friction_ = friction;
    ApplyMaterial();
}

void Collider2D::SetRestitution(float restitution) {
    restitution_ = restitution;
    ApplyMaterial();
}

void Collider2D::TagFixtures() {
    for (b2Fixture* f : fixtures_) {
        // ContactEvents::PreSolve reads this flag from the fixture, so tag again whenever
        // effector_ changes.
        f->GetUserData().pointer = FixtureData(this, effector_ != nullptr);
    }
}

bool Collider2D::OverlapPoint(Vec2 point) const {
    const b2Vec2 p(point.x / kPixelsPerMetre, point.y / kPixelsPerMetre);
    // One fixture containing the point is enough. With no fixtures the answer is false, and
    // Box2D's edge and chain shapes never contain a point.
    for (const b2Fixture* f : fixtures_) {
        if (f->TestPoint(p)) {
            return true;
        }
    }
    return false;
}

}  // namespace engine
