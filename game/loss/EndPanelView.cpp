#include "game/loss/EndPanelView.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/drop/Score.h"
#include "game/flow/GameManager.h"
#include "game/loss/Bounds.h"

namespace grubtide {

void EndPanelView::Reflect(engine::Fields& f) {
    f.Field("heartsModeOnly", heartsModeOnly);
    f.Field("freeModeOnly", freeModeOnly);
    f.Field("runScore", runScore);
    f.Field("newHighScore", newHighScore);
    f.Field("best", best);
    f.Field("newBest", newBest);
    f.Field("bestCaption", bestCaption);
    f.Field("watchAd", watchAd);
}

void EndPanelView::OnLoad() {
    engine::Engine& e = GetEngine();
    if (const auto key = GameManager::HighScoreKey(e.ActiveScene().name); key && best) {
        best->text = std::to_string(e.GetSettings().GetInt(*key, 0));
    }
    ShowMode();
}

void EndPanelView::OnEnable() {
    ShowMode();
    Refresh();
}

void EndPanelView::OnFrame() {
    Refresh();
}

void EndPanelView::ShowMode() {
    const bool hearts = GameManager::instance && GameManager::instance->diableAd;
    for (auto& o : heartsModeOnly) {
        if (o) {
            o->SetActive(hearts);
        }
    }
    for (auto& o : freeModeOnly) {
        if (o) {
            o->SetActive(!hearts);
        }
    }
}

void EndPanelView::Refresh() {
    if (!score_) {
        score_ = FindComponent<Score>(GetEngine(), Objects::kScoreHeading);
    }
    if (runScore && score_) {
        runScore->text = std::to_string(score_->score);
    }
    if (!bounds_) {
        bounds_ = FindComponent<Bounds>(GetEngine(), Objects::kBounds);
    }
    const bool record = bounds_ && bounds_->EndedWithNewBest();
    if (newBest) {
        newBest->SetActive(record);
    }
    if (newHighScore) {
        newHighScore->GetGameObject().SetActive(record);
    }
    if (bestCaption) {
        bestCaption->SetActive(!record);
    }
    if (watchAd && GameManager::instance) {
        watchAd->interactable = GameManager::instance->livesTracker >= 1;
    }
}

}  // namespace grubtide
