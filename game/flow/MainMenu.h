// The menu scene's buttons: the play panel with the game modes, the credits panel, starting a
// mode (a background load of its play scene) and quitting. No state beyond the two panels.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class MainMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;        // the play panel, with the mode buttons
    engine::Ref<engine::GameObject> creditsMenu;  // the credits panel

    void Reflect(engine::Fields& f) override;

    void PlayGame() { ShowPlayPanel(); }
    void ShowPlayPanel();
    // Hides a shown play panel; on a hidden one logs the error "Hide Play Panel not working".
    void HidePlayPanel();
    void ShowCredits();
    void CloseCredits();
    // Load "TestScene", "TestScene 1" and "TestScene 2": the load completes at the end of the
    // frame; the menu stays as it is until then.
    void GameModeEndless();
    void GameModePizza();
    void GameModeBraai();
    // The daily challenge: "TestScene" from the seed of today's UTC date, with a board per day.
    void GameModeDaily();
    // Modes without a scene yet: they log and hide the play panel.
    void GameModeTimer();
    void GameModeObstacle();
    // Asks the app to close; the on-quit steps (the game manager's close actions) then run.
    void QuitGame();

private:
    void ChooseDaily(bool daily);
};

}  // namespace grubtide
