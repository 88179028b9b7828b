// Plain Box2D stepping the same world as our engine, for benchmarks that time one against the
// other: a b2World that follows the engine's world body for body. Every body the engine makes
// is copied in before its first step (its pose, velocity, settings, mass and fixtures) and every
// body the engine deletes goes; from then on the copy steps on its own, in lockstep with the
// engine's frames, with its own contacts, warm starts, sleep and broad phase, as a plain Box2D
// game would have them. Its contact filter is what such a game would write for the engine's
// rules: the layer matrix, and sensors that take each body in once (a first-entries trigger,
// Collider2D::SetFirstEntriesOnly: the pair is filtered out after its first contact). Ignored
// pairs are not followed (the benchmarks' worlds have none), nor fixtures changed on a body
// already copied.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace engine {
class Engine;
}

namespace benchtwins {

class RawTwin {
public:
    // A twin of the engine's world as it is now (call before anything in it has stepped).
    explicit RawTwin(engine::Engine& eng);
    ~RawTwin();
    RawTwin(const RawTwin&) = delete;
    RawTwin& operator=(const RawTwin&) = delete;

    // Copies the bodies the engine made since the last call and drops the ones it deleted.
    // Between frames; the engine's world is brought up to date first (as a query does), so a
    // body made in a frame is copied before its first step.
    void Follow();
    // One step, as the engine's physics step does it.
    void Step();

    [[nodiscard]] b2World& World() { return *world_; }
    [[nodiscard]] int Bodies() const { return static_cast<int>(copies_.size()); }
    [[nodiscard]] int AwakeBodies() const;
    [[nodiscard]] int TouchingContacts() const;

private:
    class Rules;

    engine::Engine& eng_;
    std::array<std::uint32_t, 32> masks_{};
    std::unique_ptr<Rules> rules_;
    std::unique_ptr<b2World> world_;
    // The engine's bodies by the id of their first collider (ids are never reused), and their
    // copies.
    std::map<std::uint64_t, b2Body*> copies_;
};

}  // namespace benchtwins
