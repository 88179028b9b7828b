// What a Box2D fixture's user data holds: its Collider2D, with the lowest bit set when a
// platform effector governs it. PreSolve runs for every touching contact in every step, so it
// reads only the fixtures Box2D already has in cache, never the collider, to find out that
// there is nothing to do. Internal to the physics module.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

namespace engine {

class Collider2D;

inline constexpr std::uintptr_t kEffectorBit = 1;

[[nodiscard]] inline std::uintptr_t FixtureData(const Collider2D* collider, bool effector) {
    return reinterpret_cast<std::uintptr_t>(collider) | (effector ? kEffectorBit : 0);
}

[[nodiscard]] inline Collider2D* ColliderOf(const b2Fixture* fixture) {
    const std::uintptr_t data = const_cast<b2Fixture*>(fixture)->GetUserData().pointer;
    return reinterpret_cast<Collider2D*>(data & ~kEffectorBit);
}

[[nodiscard]] inline bool HasEffector(const b2Fixture* fixture) {
    return (const_cast<b2Fixture*>(fixture)->GetUserData().pointer & kEffectorBit) != 0;
}

}  // namespace engine
