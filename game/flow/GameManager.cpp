#include "game/flow/GameManager.h"

#include "engine/Engine.h"

namespace grubtide {

engine::Ref<GameManager> GameManager::instance;

void GameManager::Reflect(engine::Fields& f) {
    f.Field("highscore", highscore);
    f.Field("hearts", hearts);
}

void GameManager::OnLoad() {
    if (!instance) {
        instance = this;
        GetEngine().DontDestroyOnLoad(GetGameObject());
    } else {
        GetEngine().Destroy(GetGameObject());
    }
}

}  // namespace grubtide
