#include "game/flow/GameManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Text.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/accounts/BackendInit.h"
#include "game/ads/InterstitialAd.h"
#include "game/drop/Score.h"
#include "game/replay/DailyChallenge.h"
#include "game/replay/RunBook.h"

namespace grubtide {

namespace Log = engine::Log;

engine::Ref<GameManager> GameManager::instance;

namespace {

// Whether a component belongs to the scene that is active now (not to an unloaded one, and not
// to the keep-across-loads scene of a manager that outlived its first scene).
[[nodiscard]] bool InActiveScene(const engine::Component& c) {
    const engine::Engine& e = c.GetEngine();
    return c.GetGameObject().Scene() == e.ActiveSceneInfo() && !c.GetGameObject().IsDestroying();
}

// The T on an object of that name in the active scene, active or not: the hearts label sits on
// the end panel, which is hidden when a heart is spent.
template <class T>
[[nodiscard]] T* FindInActiveScene(engine::Engine& e, std::string_view name) {
    for (const auto& o : e.Objects()) {
        if (o->name == name && o->Scene() == e.ActiveSceneInfo() && !o->IsDestroying()) {
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
    }
    return nullptr;
}

}  // namespace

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
    state["diableAd"] = diableAd;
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
    engine::Engine& e = GetEngine();
    // Every scene has a game manager, so every load starts here: a scene left from a frozen end
    // panel (time scale 0) must not start frozen too.
    e.GetTime().SetTimeScale(1.0);
    if (!instance) {
        instance = this;
        e.DontDestroyOnLoad(GetGameObject());
    } else {
        // A later copy goes; the steps below still run, on its own fields.
        e.Destroy(GetGameObject());
    }
    hearts = std::max(hearts, 0);  // a scene value below 0 is not a debt

    const std::string& sceneName = e.ActiveScene().name;
    if (sceneName != Scenes::kMainMenu) {
        if (const auto key = HighScoreKey(sceneName); key && e.GetSettings().Has(*key)) {
            highscore = e.GetSettings().GetInt(*key, 0);
        }
    }
    if (diableAd) {
        // Until accounts and ads are part of every scene, their absence means nothing to do.
        backendInit = FindComponent<BackendInit>(e, Objects::kBackend);
        if (backendInit) {
            backendInit->SetEnabled(false);
        }
        if (sceneName == Scenes::kMenu && loginAndSignUpPanel) {
            loginAndSignUpPanel->SetActive(false);
        }
        _interstitialAd = FindComponent<InterstitialAd>(e, Objects::kAds);
    }
}

void GameManager::OnStart() {
    engine::Engine& e = GetEngine();
    if (e.ActiveScene().name != Scenes::kMenu) {
        score = FindComponent<Score>(e, Objects::kScoreHeading);
    }
}

void GameManager::OnQuit() {
    if (instance.Get() != this) {
        return;  // a copy on its way out: the surviving manager speaks for the run
    }
    PerformGameCloseActions();
    Log::Info("game quited");
}

Score* GameManager::CurrentScore() {
    // The reference is set per play scene; never trust one from a scene that has gone.
    if (Score* s = score.Get(); s != nullptr && InActiveScene(*s)) {
        return s;
    }
    score = FindInActiveScene<Score>(GetEngine(), Objects::kScoreHeading);
    return score.Get();
}

engine::Text* GameManager::HeartDisplay() {
    if (engine::Text* t = heartDisplay.Get(); t != nullptr && InActiveScene(*t)) {
        return t;
    }
    heartDisplay = FindInActiveScene<engine::Text>(GetEngine(), Objects::kHeartsLabel);
    return heartDisplay.Get();
}

InterstitialAd* GameManager::InterstitialInScene() {
    if (InterstitialAd* ad = _interstitialAd.Get(); ad != nullptr && InActiveScene(*ad)) {
        return ad;
    }
    _interstitialAd = FindInActiveScene<InterstitialAd>(GetEngine(), Objects::kAds);
    return _interstitialAd.Get();
}

void GameManager::DisplayAd() {
    if (!diableAd) {
        return;
    }
    if (InterstitialAd* ad = InterstitialInScene()) {
        ad->ShowAd();
    }
}

void GameManager::RetryGame() {
    engine::Engine& e = GetEngine();
    (void)e.LoadScene(e.ActiveScene().buildIndex);
}

void GameManager::LoseHeart() {
    if (!diableAd) {
        return;
    }
    engine::Text* display = HeartDisplay();
    if (hearts <= 0) {
        hearts = 0;
        if (display != nullptr) {
            display->text = std::to_string(hearts);
        }
        Log::Info("All hearts lost");
        return;
    }
    hearts -= 1;
    if (display != nullptr) {
        display->text = std::to_string(hearts);
    }
}

void GameManager::AddHeart() {
    if (diableAd) {
        hearts += 1;
    }
}

void GameManager::PerformGameCloseActions() {
    engine::Engine& e = GetEngine();
    engine::Settings& settings = e.GetSettings();
    const auto key = HighScoreKey(e.ActiveScene().name);
    const RunBook* book = RunBook::Of(e);
    if (book != nullptr && book->InRun() && !book->Daily().empty()) {
        // A daily run's score counts for its day only, never for the mode's high score.
        if (const Score* s = CurrentScore();
            s != nullptr && s->score > DailyBest(settings, book->Daily())) {
            StoreDailyBest(settings, book->Daily(), s->score);
        }
        (void)settings.Save();
        Log::Info("High Score: " + std::to_string(DailyBest(settings, book->Daily())));
        return;
    }
    // No key (the menu) or no score of this scene: nothing to store.
    if (key) {
        if (const Score* s = CurrentScore()) {
            // Compare with the stored value too: highscore is not raised within a run, and a
            // lower game must never replace a mode's high score.
            const int best = std::max(highscore, settings.GetInt(*key, 0));
            if (s->score > best) {
                settings.SetInt(*key, s->score);
            }
        }
    }
    (void)settings.Save();
    const int stored = key ? settings.GetInt(*key, 0) : 0;
    Log::Info("High Score: " + std::to_string(stored));
}

}  // namespace grubtide
