// The lose boundary: a food entering its trigger volume ends the game. It owns the end panel
// (ShowPanel: freeze, show, store a new high score, fill the labels), the continue operation
// (Resume: a heart in hearts mode, up to five foods removed, play goes on) and the input gate
// canClick that the drop controller reads. It also keeps the in-game high-score label current.
//
// Reads the game manager through GameManager::instance (hearts mode, hearts, highscore); with
// none it behaves as free mode with a high score of 0. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace grubtide {

class FoodDrop;
class InterstitialAd;
class Score;

class Bounds : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;         // the end panel
    engine::Ref<engine::Text> scoreTextPanel;      // end panel: the stored high score
    engine::Ref<engine::Text> newHighScore;        // end panel: "New High Score:", never cleared
    engine::Ref<engine::Text> newIngameHighScore;  // during play; always a decimal integer
    engine::Ref<Score> score;                      // found on start on "ScoreHeading"
    engine::Ref<engine::Button> resumeButton;      // only its interactable flag is ours
    engine::Ref<FoodDrop> foodDrop;
    // The input gate: true lets the player aim and drop.
    bool canClick = true;
    engine::Ref<InterstitialAd> intAd;               // null: the one on "Ads", if any
    engine::Ref<engine::GameObject> watchAdButton;   // given no behaviour here
    engine::Ref<engine::GameObject> continueButton;  // given no behaviour here

    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider2D& other) override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

    // Ends the game: freezes time (scale 0), shows the panel, closes the gate, stores a new high
    // score of the scene and fills the labels. Safe to call again; it repeats the same writes.
    void ShowPanel();
    // Continues: in hearts mode without hearts only disables the button; otherwise hides the
    // panel, spends a heart (hearts mode), closes a pause panel left open, unfreezes, lets a lid
    // that ended the game take the foods inside it, removes up to five foods and opens the gate
    // 0.1 s of game time later.
    void Resume();
    // Hides the panel only: time stays frozen and the gate stays as it is.
    void HideLosePanel();
    // Whether the last game over scored above the best stored before it: what the end panel's
    // badge says. "New High Score:" stays written once a run sets a record, so after a continue
    // that label alone would cheer again for a score that only equals the record.
    [[nodiscard]] bool EndedWithNewBest() const { return endedWithNewBest_; }

private:
    // The settings key of the active scene's high score, or none.
    [[nodiscard]] std::optional<std::string> HighScoreKey() const;
    [[nodiscard]] int CurrentScore() const;
    [[nodiscard]] InterstitialAd* Ad();
    engine::Routine Wait();

    bool endedWithNewBest_ = false;
};

}  // namespace grubtide
