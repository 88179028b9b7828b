// Position, rotation and scale of a GameObject, with an optional parent.
//
// Units: world units (see Math.h), rotation in degrees counter-clockwise about z. A child's
// world transform is its parent's transform applied to its local values (scale, then rotation,
// then translation). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Recycled.h"

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    // Root objects (most of them) take the short inline paths: world and local are one.
    [[nodiscard]] Vec3 Position() const {
        return parent_ == nullptr ? localPosition_ : WorldPosition();
    }
    void SetPosition(Vec3 world) {
        if (parent_ == nullptr) {
            SetLocalPosition(world);
        } else {
            SetWorldPosition(world);
        }
    }
    [[nodiscard]] Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 local) {
        if (!(localPosition_ == local)) {
            localPosition_ = local;
            Touch();
        }
    }

    [[nodiscard]] float Rotation() const {  // world, degrees
        return parent_ == nullptr ? localRotation_ : WorldRotation();
    }
    void SetRotation(float degrees) {
        if (parent_ == nullptr) {
            SetLocalRotation(degrees);
        } else {
            SetWorldRotation(degrees);
        }
    }
    [[nodiscard]] float LocalRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) {
        if (localRotation_ != degrees) {
            localRotation_ = degrees;
            Touch();
        }
    }

    [[nodiscard]] Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 scale);
    // World scale: the product of this and every parent's local scale.
    [[nodiscard]] Vec3 LossyScale() const {
        return parent_ == nullptr ? localScale_ : WorldScale();
    }

    // Maps a point from this transform's local space to world space, and back.
    [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
    [[nodiscard]] Vec3 InverseTransformPoint(Vec3 world) const;

    [[nodiscard]] GameObject* Parent() const { return parent_; }
    // With keepWorld the object stays where it is on screen; otherwise its local values stay.
    void SetParent(GameObject* parent, bool keepWorld = true);
    // In recycled memory (Recycled.h): objects come and go with their children all play long.
    using ChildList = std::vector<GameObject*, recycled::Allocator<GameObject*>>;
    [[nodiscard]] const ChildList& Children() const { return children_; }
    [[nodiscard]] GameObject& Owner() const { return *owner_; }

    // Bumped by every change to this transform or any parent's; physics uses it to notice moves.
    [[nodiscard]] std::uint64_t Version() const {
        return parent_ == nullptr ? version_ : ChainVersion();
    }

    // ----- engine internal: how physics hears of moves without looking at every transform -----
    // A watched transform (one that a body or collider hangs on, or a parent of one) reports
    // its first change after each physics sync to the engine (Engine::OnTransformMoved).
    void WatchMoves() { watched_ = true; }
    [[nodiscard]] bool WatchesMoves() const { return watched_; }
    // Whether a change was reported and not yet taken up by physics; while set (also when set
    // on purpose around physics' own writes), further changes report nothing.
    [[nodiscard]] bool MoveNoted() const { return moveNoted_; }
    void SetMoveNoted(bool noted) { moveNoted_ = noted; }
    // Reports a change that is not a move (the object's layer) the same way.
    void NoteChange() {
        if (watched_ && !moveNoted_) {
            NoteMove();
        }
    }

private:
    friend class Engine;
    void Touch() {
        ++version_;
        NoteChange();
    }
    void NoteMove();
    [[nodiscard]] Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 world);
    [[nodiscard]] float WorldRotation() const;
    void SetWorldRotation(float degrees);
    [[nodiscard]] Vec3 WorldScale() const;
    [[nodiscard]] std::uint64_t ChainVersion() const;

    GameObject* owner_;
    GameObject* parent_ = nullptr;
    ChildList children_;
    Vec3 localPosition_;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    float localRotation_ = 0.0f;
    std::uint64_t version_ = 1;
    bool watched_ = false;
    bool moveNoted_ = false;
};

}  // namespace engine
