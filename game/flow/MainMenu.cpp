/*
 * Turns menu button presses, registered by name in Reflect, into panel switches or scene loads. A
 * mode that loads a scene first records in the run book whether the run is the daily one, then
 * asks for the load. Endless and daily load the same scene, so only that record tells the two
 * apart.
 */
#include "game/flow/MainMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/SceneContract.h"
#include "game/replay/RunBook.h"

namespace grubtide {

namespace Log = engine::Log;

namespace {

// An unset reference is skipped, so a menu without that panel still works.
void Show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) {
        o->SetActive(shown);
    }
}

}  // namespace

void MainMenu::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Field("creditsMenu", creditsMenu);
    f.Method("PlayGame", [this] { PlayGame(); });
    f.Method("ShowPlayPanel", [this] { ShowPlayPanel(); });
    f.Method("HidePlayPanel", [this] { HidePlayPanel(); });
    f.Method("ShowCredits", [this] { ShowCredits(); });
    f.Method("CloseCredits", [this] { CloseCredits(); });
    f.Method("GameModeEndless", [this] { GameModeEndless(); });
    f.Method("GameModePizza", [this] { GameModePizza(); });
    f.Method("GameModeBraai", [this] { GameModeBraai(); });
    f.Method("GameModeDaily", [this] { GameModeDaily(); });
    f.Method("GameModeTimer", [this] { GameModeTimer(); });
    f.Method("GameModeObstacle", [this] { GameModeObstacle(); });
    f.Method("QuitGame", [this] { QuitGame(); });
}

void MainMenu::ShowPlayPanel() {
    Show(panel, true);
}

void MainMenu::HidePlayPanel() {
    // An unset panel takes the error branch too, just like one already hidden.
    if (panel && panel->ActiveSelf()) {
        Log::Info("hide panel pressed...before");
        panel->SetActive(false);
        Log::Info("hide panel pressed...after");
    } else {
        Log::Error("Hide Play Panel not working");
    }
}

void MainMenu::ShowCredits() {
    Show(creditsMenu, true);
}

void MainMenu::CloseCredits() {
    Show(creditsMenu, false);
}

void MainMenu::GameModeEndless() {
    // Clears a daily choice left from an earlier press, which could otherwise make this run count
    // as the daily one.
    ChooseDaily(false);
    (void)GetEngine().LoadScene(Scenes::kEndless);
}

void MainMenu::GameModePizza() {
    ChooseDaily(false);
    (void)GetEngine().LoadScene(Scenes::kPizza);
}

void MainMenu::GameModeBraai() {
    ChooseDaily(false);
    (void)GetEngine().LoadScene(Scenes::kBraai);
}

void MainMenu::GameModeDaily() {
    ChooseDaily(true);
    (void)GetEngine().LoadScene(Scenes::kEndless);
}

void MainMenu::ChooseDaily(bool daily) {
    // Without a run book the choice is dropped and the load still goes ahead, so the daily button
    // then does the same as the endless one.
    if (RunBook* book = RunBook::Of(GetEngine())) {
        book->ChooseDaily(daily);
    }
}

void MainMenu::GameModeTimer() {
    Log::Info("Timer Scene load here... MainMenu script");
    // Goes through Show, not HidePlayPanel, so a panel that is already hidden logs no error.
    Show(panel, false);
}

void MainMenu::GameModeObstacle() {
    Log::Info("Obstacle Scene load here... MainMenu script");
    Show(panel, false);
}

void MainMenu::QuitGame() {
    GetEngine().Quit();
}

}  // namespace grubtide
