/*
 * Queues the whole object, not just this component, for delayed destruction.
 */
#include "game/drop/Destroy.h"

#include "engine/core/Engine.h"

namespace grubtide {

void Destroy::OnStart() {
    GetEngine().Destroy(GetGameObject(), 0.2);
}

}  // namespace grubtide
