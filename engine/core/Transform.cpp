/*
 * Computes world values on demand by walking up the parent chain; only local values are stored.
 * World setters convert through the parent and end in the local setters, which bump version_ and
 * report the move of a watched transform. SetParent relinks both sides of the relation and, if
 * asked, recomputes the local values so that the world values hold.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/DetMath.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

// Counter-clockwise about z, which passes through unchanged: (1, 0) turned by 90 degrees becomes
// (0, 1).
Vec3 Rotate(Vec3 v, float degrees) {
    if (degrees == 0.0f) {
        return v;
    }
    const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    float s = 0.0f;
    float c = 0.0f;
    base::SinCos(rad, &s, &c);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

const Transform* ParentTransform(const Transform& t) {
    return t.Parent() != nullptr ? &t.Parent()->GetTransform() : nullptr;
}

}  // namespace

void Transform::NoteMove() {
    // Set before the call, so changes made while the engine handles this one do not report again.
    moveNoted_ = true;
    owner_->GetEngine().OnTransformMoved(*owner_);
}

// Versions only grow, so while the chain stays the same a change anywhere in it raises the sum: 3
// + 5 = 8 becomes 9 when the parent moves.
std::uint64_t Transform::ChainVersion() const {
    std::uint64_t v = version_;
    for (const Transform* p = ParentTransform(*this); p != nullptr; p = ParentTransform(*p)) {
        v += p->version_;
    }
    return v;
}

// With scale 2, rotation 90 and position (5, 0), local (1, 0) is scaled to (2, 0), turned to (0,
// 2) and moved to (5, 2). The parent then maps that result in turn.
Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 scaled{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
    Vec3 p = Rotate(scaled, localRotation_) + localPosition_;
    if (const Transform* parent = ParentTransform(*this)) {
        return parent->TransformPoint(p);
    }
    return p;
}

// Undoes TransformPoint in reverse: the ancestors first, from the root down, then this
// translation, rotation and scale. An axis scaled by 0 cannot be inverted and gives 0 instead of a
// division by zero.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = world;
    if (const Transform* parent = ParentTransform(*this)) {
        p = parent->InverseTransformPoint(world);
    }
    p = Rotate(p - localPosition_, -localRotation_);
    auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

Vec3 Transform::WorldPosition() const {
    if (const Transform* parent = ParentTransform(*this)) {
        return parent->TransformPoint(localPosition_);
    }
    return localPosition_;
}

void Transform::SetWorldPosition(Vec3 world) {
    if (const Transform* parent = ParentTransform(*this)) {
        SetLocalPosition(parent->InverseTransformPoint(world));
    } else {
        SetLocalPosition(world);
    }
}

// A plain sum, not wrapped to a full turn: 350 under a parent at 20 reads as 370.
float Transform::WorldRotation() const {
    float r = localRotation_;
    for (const Transform* p = ParentTransform(*this); p != nullptr; p = ParentTransform(*p)) {
        r += p->localRotation_;
    }
    return r;
}

void Transform::SetWorldRotation(float degrees) {
    float parentRotation = 0.0f;
    if (const Transform* parent = ParentTransform(*this)) {
        parentRotation = parent->Rotation();
    }
    SetLocalRotation(degrees - parentRotation);
}

void Transform::SetLocalScale(Vec3 scale) {
    if (!(localScale_ == scale)) {
        localScale_ = scale;
        Touch();
    }
}

Vec3 Transform::WorldScale() const {
    Vec3 s = localScale_;
    for (const Transform* p = ParentTransform(*this); p != nullptr; p = ParentTransform(*p)) {
        s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    }
    return s;
}

void Transform::SetParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) {
        return;
    }
    // Starts at the new parent itself, so parenting an object to itself is refused as well. The
    // refusal is silent and changes nothing.
    for (GameObject* p = parent; p != nullptr; p = p->GetTransform().Parent()) {
        if (p == owner_) {
            return;  // would make a cycle
        }
    }
    // The world values and the active state depend on parent_, so they must be read before it
    // changes.
    const Vec3 world = Position();
    const float worldRotation = Rotation();
    const Vec3 worldScale = LossyScale();
    const bool wasActive = owner_->ActiveInHierarchy();
    if (parent_ != nullptr) {
        auto& siblings = parent_->GetTransform().children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), owner_), siblings.end());
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->GetTransform().children_.push_back(owner_);
    }
    if (keepWorld) {
        Vec3 parentScale{1.0f, 1.0f, 1.0f};
        if (parent_ != nullptr) {
            parentScale = parent_->GetTransform().LossyScale();
        }
        auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        // A world scale of 2 under a parent scaled by 4 gives a local 0.5. Written directly; the
        // Touch below records the change.
        localScale_ = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)};
        localRotation_ = 0.0f;
        SetRotation(worldRotation);
        SetPosition(world);
    }
    // Needed even when the local values stay the same, because a new parent alone can change the
    // world values.
    Touch();
    owner_->GetEngine().OnHierarchyChanged();
    // Takes the state from before the move, since the new parent may have changed
    // ActiveInHierarchy.
    owner_->PropagateActive(wasActive);
}

}  // namespace engine
