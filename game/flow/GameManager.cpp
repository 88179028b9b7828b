#include "game/flow/GameManager.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/ui/Text.h"
#include "game/accounts/BackendInit.h"
#include "game/ads/InterstitialAd.h"
#include "game/SceneContract.h"

namespace grubtide {

engine::Ref<GameManager> GameManager::instance;

void GameManager::Reflect(engine::Fields& f) {
    f.Field("highscore", highscore);
    f.Field("hearts", hearts);
    f.Field("livesTracker", livesTracker);
    f.Field("heartDisplay", heartDisplay);
    f.Field("_interstitialAd", _interstitialAd);
    f.Field("diableAd", diableAd);
    f.Field("backendInit", backendInit);
    f.Field("loginAndSignUpPanel", loginAndSignUpPanel);
    f.Method("DisplayAd", [this] { DisplayAd(); });
    f.Method("RetryGame", [this] { RetryGame(); });
    f.Method("LoseHeart", [this] { LoseHeart(); });
    f.Method("AddHeart", [this] { AddHeart(); });
    f.Method("PerformGameCloseActions", [this] { PerformGameCloseActions(); });
}

void GameManager::WriteState(nlohmann::json& state) const {
    if (instance.Get() != this) {
        return;
    }
    state["hearts"] = hearts;
    state["highscore"] = highscore;
}

std::optional<std::string> GameManager::HighScoreKey(std::string_view sceneName) {
    if (sceneName == Scenes::kEndless) {
        return "High Score Test";
    }
    if (sceneName == Scenes::kBraai) {
        return "High Score Test2";
    }
    if (sceneName == Scenes::kPizza) {
        return "High Score Test1";
    }
    return std::nullopt;
}

void GameManager::OnLoad() {
    if (!instance) {
        instance = this;
        GetEngine().DontDestroyOnLoad(GetGameObject());
    } else {
        GetEngine().Destroy(GetGameObject());
    }
}

// The rest of the game manager's behaviour arrives with the loss-and-flow work.
void GameManager::OnStart() {}
void GameManager::OnQuit() {}
void GameManager::DisplayAd() {}
void GameManager::RetryGame() {}
void GameManager::LoseHeart() {}
void GameManager::AddHeart() {}
void GameManager::PerformGameCloseActions() {}

}  // namespace grubtide
