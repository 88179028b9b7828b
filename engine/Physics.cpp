/*
 * Keeps the engine's address behind a private Impl, whose layout the header need not show.
 */
#include "engine/Physics.h"

namespace engine {

struct Physics::Impl {
    Engine* engine = nullptr;
};

Physics::Physics(Engine& engine) : impl_(std::make_unique<Impl>()) {
    impl_->engine = &engine;
}
Physics::~Physics() = default;
void Physics::Step(double /*dt*/) {}
void Physics::DeliverEvents() {}

}  // namespace engine
