/*
 * Watches the drop count and the score, and shows or hides the two hints as they change. OnStart
 * reads from the preferences what is still to teach and takes the starting counts; OnFrame ends
 * each lesson at its first change and records it. ShowAgain starts both lessons anew.
 */
#include "game/flow/FirstGameHints.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/settings/Settings.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"

namespace grubtide {

namespace {

void Show(const engine::Ref<engine::GameObject>& hint, bool on) {
    if (hint && hint->ActiveSelf() != on) {
        hint->SetActive(on);
    }
}

}  // namespace

void FirstGameHints::Reflect(engine::Fields& f) {
    f.Field("dropHint", dropHint);
    f.Field("mergeHint", mergeHint);
    f.Field("foodDrop", foodDrop);
    f.Field("score", score);
    f.Field("mergeSeconds", mergeSeconds);
    f.Method("ShowAgain", [this] { ShowAgain(); });
}

void FirstGameHints::OnStart() {
    const engine::Settings& prefs = GetEngine().GetPreferences();
    // A key that was never written reads as 0, so a new player is taught.
    teachDrop_ = prefs.GetInt(kTaughtDropKey, 0) == 0;
    teachMerge_ = prefs.GetInt(kTaughtMergeKey, 0) == 0;
    dropsSeen_ = foodDrop ? foodDrop->Drops() : 0;
    scoreSeen_ = score ? score->score : 0;
    Show(dropHint, teachDrop_);
    Show(mergeHint, false);
}

void FirstGameHints::ShowAgain() {
    teachDrop_ = true;
    teachMerge_ = true;
    // Counting starts from now: after 12 drops, the hand stays until the count is no longer 12.
    dropsSeen_ = foodDrop ? foodDrop->Drops() : 0;
    scoreSeen_ = score ? score->score : 0;
    Show(dropHint, true);
}

void FirstGameHints::OnFrame() {
    engine::Settings& prefs = GetEngine().GetPreferences();
    if (teachDrop_ && foodDrop && foodDrop->Drops() != dropsSeen_) {
        teachDrop_ = false;
        Show(dropHint, false);
        if (prefs.GetInt(kTaughtDropKey, 0) == 0) {
            (void)prefs.SetInt(kTaughtDropKey, 1);
        }
    }
    // Merges are what raise the score before any ability can fire (the first bomb takes 60).
    if (teachMerge_ && score && score->score > scoreSeen_) {
        teachMerge_ = false;
        Show(mergeHint, true);
        ++mergeShows_;
        StartRoutine(HideMergeLater());
        if (prefs.GetInt(kTaughtMergeKey, 0) == 0) {
            (void)prefs.SetInt(kTaughtMergeKey, 1);
        }
    }
    // Follows the score down as well as up, so a rise is measured against the previous frame.
    if (score) {
        scoreSeen_ = score->score;
    }
}

engine::Routine FirstGameHints::HideMergeLater() {
    co_await engine::BindTo{this};
    const int show = mergeShows_;
    co_await engine::WaitRealSeconds{mergeSeconds};
    // If showing 2 starts while the wait of showing 1 still runs, that wait ends with 1 against 2
    // and leaves the line up for its full time.
    if (show == mergeShows_) {
        Show(mergeHint, false);
    }
}

}  // namespace grubtide
