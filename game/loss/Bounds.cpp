#include "game/loss/Bounds.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/audio/Haptics.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/accounts/Leaderboard.h"
#include "game/ads/InterstitialAd.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/GameManager.h"
#include "game/flow/PauseMenu.h"
#include "game/loss/OneWayColider.h"
#include "game/replay/DailyChallenge.h"
#include "game/replay/RunBook.h"

namespace grubtide {

namespace Log = engine::Log;

namespace {

[[nodiscard]] bool HeartsMode() {
    return GameManager::instance && GameManager::instance->diableAd;
}

void SetPaused(const engine::Ref<FoodDrop>& foodDrop, bool paused) {
    if (foodDrop && foodDrop->pauseMenu) {
        foodDrop->pauseMenu->isPaused = paused;
    }
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (label) {
        label->text = text;
    }
}

}  // namespace

void Bounds::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Field("scoreTextPanel", scoreTextPanel);
    f.Field("newHighScore", newHighScore);
    f.Field("newIngameHighScore", newIngameHighScore);
    f.Field("resumeButton", resumeButton);
    f.Field("foodDrop", foodDrop);
    f.Field("canClick", canClick);
    f.Field("intAd", intAd);
    f.Field("watchAdButton", watchAdButton);
    f.Field("continueButton", continueButton);
    f.Method("ShowPanel", [this] { ShowPanel(); });
    f.Method("Resume", [this] { Resume(); });
    f.Method("HideLosePanel", [this] { HideLosePanel(); });
}

void Bounds::WriteState(nlohmann::json& state) const {
    state["canClick"] = canClick;
    state["ended"] = panel && panel->ActiveSelf();
}

std::optional<std::string> Bounds::HighScoreKey() const {
    return GameManager::HighScoreKey(GetEngine().ActiveScene().name);
}

int Bounds::CurrentScore() const {
    return score ? score->score : 0;
}

InterstitialAd* Bounds::Ad() {
    if (!intAd) {
        intAd = FindComponent<InterstitialAd>(GetEngine(), Objects::kAds);
    }
    return intAd.Get();
}

void Bounds::OnStart() {
    engine::Engine& e = GetEngine();
    score = FindComponent<Score>(e, Objects::kScoreHeading);
    canClick = true;
    if (resumeButton) {
        resumeButton->interactable = false;
    }
    SetPaused(foodDrop, false);
    const auto key = HighScoreKey();
    const RunBook* book = RunBook::Of(e);
    if (book != nullptr && !book->Daily().empty()) {
        SetText(newIngameHighScore, std::to_string(DailyBest(e.GetSettings(), book->Daily())));
    } else {
        SetText(newIngameHighScore, std::to_string(key ? e.GetSettings().GetInt(*key, 0) : 0));
    }
}

void Bounds::OnFrame() {
    if (HeartsMode() && GameManager::instance->hearts > 0 && resumeButton) {
        resumeButton->interactable = true;
    }
    if (newIngameHighScore) {
        const std::string& text = newIngameHighScore->text;
        int shown = 0;
        (void)std::from_chars(text.data(), text.data() + text.size(), shown);
        if (CurrentScore() > shown) {
            newIngameHighScore->text = std::to_string(CurrentScore());
        }
    }
}

void Bounds::OnTriggerEnter(engine::Collider2D& other) {
    const std::string& tag = other.GetGameObject().tag;
    const int tier = TierOfTag(tag);
    if (tier == 1) {
        ShowPanel();
        Log::Info("You Lose");
    } else if (tier >= 2) {
        // Every tier ends the game the same way; only the log line differs.
        ShowPanel();
        Log::Info("You Win");
    }
}

void Bounds::ShowPanel() {
    engine::Engine& e = GetEngine();
    const bool heartsMode = HeartsMode();
    if (heartsMode) {
        if (InterstitialAd* ad = Ad()) {
            ad->LoadAd();
        }
    }
    canClick = false;
    if (panel) {
        panel->SetActive(true);
    }
    e.Vibrate(engine::Haptics::kBuzz);
    SetPaused(foodDrop, true);
    const int current = CurrentScore();
    const std::string message = std::to_string(current);

    engine::Settings& settings = e.GetSettings();
    RunBook* book = RunBook::Of(e);
    const std::string daily = book != nullptr ? book->Daily() : std::string();
    bool newBest = false;
    if (!daily.empty()) {
        // A daily challenge keeps a best of its own day; the mode's high score stays the mode's.
        const int best = DailyBest(settings, daily);
        newBest = current > best;
        if (newBest) {
            StoreDailyBest(settings, daily, current);
            SetText(newHighScore, "New High Score:");
        }
        if (newBest || !heartsMode) {
            SetText(newIngameHighScore, std::to_string(DailyBest(settings, daily)));
            SetText(scoreTextPanel, std::to_string(DailyBest(settings, daily)));
        }
    } else if (const auto key = HighScoreKey()) {
        // The game manager's highscore is not raised within a run, so compare with the stored
        // value too: a later, lower game must never replace a mode's high score.
        const int managerBest = GameManager::instance ? GameManager::instance->highscore : 0;
        const int best = std::max(managerBest, settings.GetInt(*key, 0));
        newBest = current > best;
        if (newBest) {
            settings.SetInt(*key, current);
            // The leaderboard gets the real score too (its button only ever posts 100).
            Leaderboard::ReportHighScore(GetEngine(), current);
            SetText(newHighScore, "New High Score:");
            const std::string stored = std::to_string(settings.GetInt(*key, 0));
            SetText(newIngameHighScore, stored);
            SetText(scoreTextPanel, stored);
        } else if (!heartsMode) {
            const std::string stored = std::to_string(settings.GetInt(*key, 0));
            SetText(newIngameHighScore, stored);
            SetText(scoreTextPanel, stored);
        }
    }
    endedWithNewBest_ = newBest;
    if (book != nullptr) {
        // A new best goes to be verified by replay; the record ends here.
        book->EndPanel(e, current, newBest);
    }
    (void)settings.Save();
    e.GetTime().SetTimeScale(0.0);
    Log::Info(message);
}

void Bounds::Resume() {
    const bool heartsMode = HeartsMode();
    if (heartsMode && GameManager::instance->hearts <= 0) {
        if (resumeButton) {
            resumeButton->interactable = false;
        }
    } else {
        if (panel) {
            panel->SetActive(false);
        }
        if (GameManager::instance) {
            GameManager::instance->LoseHeart();
        }
        // Pausing leaves time running, so a game can end under the pause panel: continuing
        // closes that panel too, as its resume does. The gate still opens in 0.1 s (Wait).
        if (PauseMenu* pause = foodDrop ? foodDrop->pauseMenu.Get() : nullptr;
            pause != nullptr && pause->PanelOpen()) {
            pause->ResumeGame();
            canClick = false;
        }
        SetPaused(foodDrop, false);
        if (RunBook* book = RunBook::Of(GetEngine())) {
            book->Continued();
        }
        StartRoutine(Wait());
        GetEngine().GetTime().SetTimeScale(1.0);
        if (heartsMode) {
            if (InterstitialAd* ad = Ad()) {
                ad->watchedAd = false;
            }
        }
        // A lid that ended the game first takes away the foods inside it, which would end the
        // game again in the next step; the random removal then picks among the rest.
        for (OneWayColider* lid : GetEngine().FindObjectsOfType<OneWayColider>()) {
            lid->ClearForContinue();
        }
        if (foodDrop) {
            foodDrop->DestroyFoods();
        }
        if (!heartsMode && resumeButton) {
            resumeButton->interactable = false;
        }
    }
    Log::Info("score: " + std::to_string(CurrentScore()));
}

void Bounds::HideLosePanel() {
    if (panel) {
        panel->SetActive(false);
    }
}

engine::Routine Bounds::Wait() {
    co_await engine::WaitSeconds{0.1};
    canClick = true;
}

}  // namespace grubtide
