// The one component that lives for the whole run: hearts, the high score a finished game must
// beat, the mode flag diableAd (hearts mode when set) and the per-scene high-score keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Text;
}

namespace grubtide {

class BackendInit;
class InterstitialAd;
class Score;

class GameManager : public engine::Component {
public:
    // The surviving game manager; set by the first one that loads, never cleared by the game.
    static engine::Ref<GameManager> instance;

    engine::Ref<Score> score;
    int highscore = 0;
    int hearts = 0;
    int livesTracker = 1;
    engine::Ref<engine::Text> heartDisplay;
    engine::Ref<InterstitialAd> _interstitialAd;
    bool diableAd = false;
    engine::Ref<BackendInit> backendInit;
    engine::Ref<engine::GameObject> loginAndSignUpPanel;

    // Runs for every scene's copy, the surviving one and each later one: sets the time scale to
    // 1, so no scene starts frozen, then reads the scene's high score.
    void OnLoad() override;
    void OnStart() override;
    void OnQuit() override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // Hearts mode only: shows the interstitial of the active scene's "Ads", if there is one.
    void DisplayAd();
    // Reloads the active scene by its build index.
    void RetryGame();
    // Hearts mode only: one heart fewer, never below 0, shown on the scene's "Hearts Label";
    // with none left logs "All hearts lost".
    void LoseHeart();
    // Hearts mode only: one heart more; the label is not updated.
    void AddHeart();
    // Stores the current score under the active scene's key when it beats both highscore and
    // the stored value, saves the store and logs "High Score: <stored>". In a scene without a
    // key, or without a score of its own, it stores nothing.
    void PerformGameCloseActions();

    // The settings-store high-score key of a scene name, or none ("TestScene" -> "High Score
    // Test", "TestScene 1" -> "High Score Test1", "TestScene 2" -> "High Score Test2").
    [[nodiscard]] static std::optional<std::string> HighScoreKey(std::string_view sceneName);

private:
    // The score, hearts label and interstitial of the scene active now, found again when the
    // references point into a scene that has gone; null when the scene has none.
    [[nodiscard]] Score* CurrentScore();
    [[nodiscard]] engine::Text* HeartDisplay();
    [[nodiscard]] InterstitialAd* InterstitialInScene();

    int heartsLimit_ = 5;  // read by nothing: hearts are not capped
};

}  // namespace grubtide
