/*
 * Keeps the end panel in step with the game by polling: each frame it reads the score, the lose
 * boundary, the manager and the run book, and writes what it finds into labels, a button and
 * active flags. The controls of each mode are switched only on load and on enable. Scene
 * references may be empty and are tested before use, so a panel with fewer labels still works.
 */
#include "game/loss/EndPanelView.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/accounts/AccountServices.h"
#include "game/drop/Score.h"
#include "game/flow/GameManager.h"
#include "game/loss/Bounds.h"
#include "game/replay/RunBook.h"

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
    f.Field("rankedNotes", rankedNotes);
}

// The number of continues only selects the sentence: 1 and 3 read the same, and at 0 the score is
// not used. With 2 continues and a ranked score of 340 the note ends in "stays 340."
std::string EndPanelView::RankedNote(int continues, std::int64_t rankedScore) {
    if (continues == 0) {
        return "The boards count this game up to here; after a continue it is not ranked.";
    }
    return "Not ranked: you played on after a continue. Your ranked score stays " +
           std::to_string(rankedScore) + ".";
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
    // Without a GameManager the panel counts as free mode.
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
    // Searched for again each frame until it is found, then kept.
    if (!score_) {
        score_ = FindComponent<Score>(GetEngine(), Objects::kScoreHeading);
    }
    if (runScore && score_) {
        runScore->text = std::to_string(score_->score);
    }
    if (!bounds_) {
        bounds_ = FindComponent<Bounds>(GetEngine(), Objects::kBounds);
    }
    // With no Bounds found there is no record, so the caption shows and the badge stays hidden.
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
    // Only a game whose runs go to verified boards has a ranked score to speak of.
    engine::Engine& e = GetEngine();
    const RunBook* book = RunBook::Of(e);
    const AccountServices* services = AccountServices::Of(e);
    // Stays empty unless all the conditions below hold, and is written to the labels even then,
    // which wipes a note from an earlier frame.
    std::string note;
    if (book != nullptr && book->InRun() && book->RankedScore() && services != nullptr &&
        services->TakesRuns()) {
        note = RankedNote(book->Continues(), *book->RankedScore());
    }
    for (auto& label : rankedNotes) {
        if (label) {
            label->text = note;
        }
    }
}

}  // namespace grubtide
