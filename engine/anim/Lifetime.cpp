/*
 * Asks the engine, once the object starts, to destroy it after the delay.
 */
#include "engine/anim/Lifetime.h"

#include "engine/core/Engine.h"

namespace engine {

void Lifetime::OnStart() {
    GetEngine().Destroy(GetGameObject(), seconds);
}

void Lifetime::Reflect(Fields& f) {
    f.Field("seconds", seconds);
}

}  // namespace engine
