#include "game/drop/Destroy.h"

#include "engine/Engine.h"

namespace grubtide {

void Destroy::OnStart() {
    GetEngine().Destroy(GetGameObject(), 0.2);
}

}  // namespace grubtide
