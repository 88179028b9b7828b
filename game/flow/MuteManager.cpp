/*
 * The first copy to load survives scene changes; a later one destroys its own object, so Instance
 * keeps its target.
 */
#include "game/flow/MuteManager.h"

#include "engine/core/Engine.h"

namespace grubtide {

engine::Ref<MuteManager> MuteManager::Instance;
bool MuteManager::isMuted = false;

void MuteManager::OnLoad() {
    if (!Instance) {
        Instance = this;
        GetEngine().DontDestroyOnLoad(GetGameObject());
    } else {
        GetEngine().Destroy(GetGameObject());
    }
}

}  // namespace grubtide
