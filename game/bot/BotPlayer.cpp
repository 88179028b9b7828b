#include "game/bot/BotPlayer.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/accounts/AccountServices.h"
#include "game/ads/TestAdView.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Score.h"
#include "game/flow/GameManager.h"
#include "game/flow/PauseMenu.h"
#include "game/loss/Bounds.h"
#include "game/loss/OneWayColider.h"

namespace grubtide {

namespace {

// Aims (all but careless misses) stay this far clear of the container's inner walls.
constexpr float kAimMargin = 20.0f;
// Where the finger goes down: inside the play field, clear of every control (screen y).
constexpr float kTouchScreenY = 900.0f;
// A game is counted this many frames after its scene loaded, once the copies that a load
// destroys again (a second game manager, a second backend) are gone.
constexpr int kCountDelayFrames = 2;
constexpr std::string_view kLogPrefix = "Bot: ";
// Far beyond a password hash in a sanitizer build; past it the run goes on, unreplayable.
constexpr std::chrono::milliseconds kServiceTimeout{60'000};

struct Ability {
    std::string_view bar;
    std::string_view button;
};
constexpr std::array<Ability, 3> kAbilities = {{
    {Objects::kBar, Objects::kTntButton},
    {Objects::kUpgradeBar, Objects::kUpgradeButton},
    {Objects::kRandomBar, Objects::kRandomButton},
}};

// Resident memory of this process in kB, or 0 where /proc is missing.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Where the bot aims and what it counts as resting in the container, read from the scene: the
// dropper's limits give the inside, the lid's volume its top.
struct Container {
    float minX = 200.0f;
    float maxX = 880.0f;
    float restingBelowY = 1400.0f;  // below it a food is in the container, not on the dropper
};

Container ContainerOf(engine::Engine& e) {
    Container c;
    if (const auto* limits = FindComponent<DropperLimits>(e, Objects::kCapsule)) {
        c.minX = limits->left + kAimMargin;
        c.maxX = std::max(c.minX, limits->right - kAimMargin);
    }
    if (const auto* lid = e.FindObjectOfType<OneWayColider>()) {
        if (const auto* box = lid->GetGameObject().GetComponent<engine::BoxCollider2D>()) {
            c.restingBelowY = lid->GetTransform().Position().y - box->Size().y * 0.5f;
        }
    }
    return c;
}

bool IsPlayScene(std::string_view name) {
    return name == Scenes::kEndless || name == Scenes::kPizza || name == Scenes::kBraai;
}

bool Active(engine::Engine& e, std::string_view name) {
    return e.Find(name) != nullptr;
}

// Whether a tap may reach the object: while the engine is held only the holder's controls can.
bool Reachable(const engine::Engine& e, const engine::GameObject& object) {
    const engine::GameObject* holder = e.Holder();
    for (const engine::GameObject* p = &object; p != nullptr; p = p->GetTransform().Parent()) {
        if (p == holder) {
            return true;
        }
    }
    return holder == nullptr;
}

}  // namespace

BotPlayer::BotPlayer(std::uint64_t seed) : BotPlayer(seed, Options{}) {}

BotPlayer::BotPlayer(std::uint64_t seed, Options options)
    // Its own stream, so the bot's choices never shift the game's random numbers.
    : options_(options),
      random_(seed ^ 0x9e3779b97f4a7c15ULL),
      email_("bot" + std::to_string(seed) + "@grubtide.test") {}

bool BotPlayer::Chance(float p) {
    return random_.Value() < p;
}

void BotPlayer::Wait(int minFrames, int maxFrames) {
    nextAction_ = frame_ + random_.Range(minFrames, maxFrames + 1);
}

bool BotPlayer::Click(engine::Engine& e, std::string_view name) {
    for (const auto& o : e.Objects()) {
        if (o->name == name && o->ActiveInHierarchy() && !o->IsDestroying()) {
            if (auto* button = o->GetComponent<engine::Button>()) {
                return Reachable(e, *o) && button->Click();
            }
        }
    }
    return false;
}

void BotPlayer::SetText(engine::Engine& e, std::string_view name, const std::string& text) {
    if (auto* field = FindComponent<engine::InputField>(e, name)) {
        field->SetText(text);
    }
}

void BotPlayer::AfterFrame(engine::Engine& e) {
    ++frame_;
    // Service work completes on other threads; waiting for it here hands every completion to
    // the next frame, so runs with accounts and leaderboards replay frame for frame.
    if (AccountServices* services = AccountServices::Of(e);
        services != nullptr && !services->WaitIdle(kServiceTimeout)) {
        engine::Log::Error(std::string(kLogPrefix) + "the services are still busy after " +
                           std::to_string(kServiceTimeout.count()) + " ms");
    }
    Observe(e);
    if (touching_) {
        StepTouch(e);
        return;
    }
    if (frame_ < nextAction_) {
        return;
    }
    if (e.Holder() != nullptr) {
        ActOnAd(e);
    } else if (e.ActiveScene().name == Scenes::kMenu) {
        ActInMenu(e);
    } else if (IsPlayScene(e.ActiveScene().name)) {
        ActInPlay(e);
    } else {
        // A scene the bot does not know: back to the menu.
        (void)e.LoadScene(Scenes::kMenuBuildIndex);
        Wait(30, 60);
    }
}

void BotPlayer::Observe(engine::Engine& e) {
    const engine::SceneInfo& scene = e.ActiveScene();
    if (scene.handle != sceneHandle_) {
        sceneHandle_ = scene.handle;
        sceneName_ = scene.name;
        countAt_ = IsPlayScene(scene.name) ? frame_ + kCountDelayFrames : -1;
        // Each game gets a style: aimed merges, scattered drops, or careless, hasty drops that
        // fill the container soonest (so the end panel, continues and ads come round, too).
        const float style = random_.Value();
        style_ = options_.style ? *options_.style
                 : style < 0.4f ? Style::Aim
                 : style < 0.7f ? Style::Scatter
                                : Style::Careless;
        closeAdAt_ = -1;
        // Careless games are played fast to their end; in most of the others the bot leaves
        // after a few dozen drops, so a run sees many games although one played out lasts
        // minutes.
        patience_ = style_ == Style::Careless || Chance(0.3f) ? -1 : random_.Range(5, 40);
        gameDrops_ = 0;
        leaving_ = false;
        if (touching_) {
            e.GetInput().PointerUp(0);
            touching_ = false;
        }
    }
    if (frame_ == countAt_) {
        ++games_;
        size_t kept = 0;
        for (const auto& o : e.Objects()) {
            kept += o->Scene() != nullptr && o->Scene()->name == engine::kKeptSceneName ? 1 : 0;
        }
        engine::Log::Info(std::string(kLogPrefix) + "game " + std::to_string(games_) + " in \"" +
                          sceneName_ + "\": " + std::to_string(e.Objects().size() - kept) +
                          " scene objects, " + std::to_string(kept) + " kept, " +
                          std::to_string(ResidentKb()) + " kB resident");
    }
    if (IsPlayScene(scene.name)) {
        if (const auto* score = FindComponent<Score>(e, Objects::kScoreHeading)) {
            int& best = best_[scene.name];
            best = std::max(best, score->score);
        }
    }
}

void BotPlayer::ActOnAd(engine::Engine& e) {
    if (closeAdAt_ < 0) {
        // Anywhere from an early skip to well past the end of a rewarded video (5 s).
        closeAdAt_ = frame_ + random_.Range(30, 480);
    }
    if (frame_ >= closeAdAt_ && Click(e, TestAdView::kClose)) {
        closeAdAt_ = -1;
        Wait(10, 40);
        return;
    }
    Wait(5, 15);  // not closable yet: look again shortly
}

void BotPlayer::ActInMenu(engine::Engine& e) {
    Wait(10, 40);
    if (Active(e, "Credits Panel")) {
        (void)Click(e, "Close Credits Button");
        return;
    }
    if (Active(e, "Leaderboard Panel")) {
        (void)Click(e, "Close Leaderboard Button");
        return;
    }
    if (Active(e, "Play Panel")) {
        static constexpr std::array<std::string_view, 3> kModes = {"Endless Button", "Pizza Button",
                                                                   "Braai Button"};
        const float pick = random_.Value();
        if (pick < 0.05f) {
            (void)Click(e, "Close Play Button");
        } else if (pick < 0.08f) {
            (void)Click(e, Chance(0.5f) ? "Timer Button" : "Obstacle Button");  // not built yet
        } else {
            (void)Click(e, kModes[static_cast<size_t>(random_.Range(0, 3))]);
        }
        return;
    }
    const float pick = random_.Value();
    if (pick < 0.25f && Active(e, "Login And SignUp Panel")) {
        AccountAction(e);
    } else if (pick < 0.30f) {
        (void)Click(e, "Credits Button");
    } else if (pick < 0.34f) {
        (void)Click(e, "Leaderboard Button");
    } else if (pick < 0.37f) {
        (void)Click(e, "Menu Volume Button");
    } else {
        (void)Click(e, "Play Button");
    }
}

void BotPlayer::AccountAction(engine::Engine& e) {
    const std::string password = "bot-password-1";
    // The forms live in the account panel that the menu's account button opens.
    if (!Active(e, "Account Panel")) {
        (void)Click(e, "Account Button");
    }
    (void)Click(e, !signedUp_ ? "SignUp Tab Button" : "Login Tab Button");
    if (!signedUp_) {
        SetText(e, "Email Input", email_);
        SetText(e, "Username Input", "Bot");
        SetText(e, "Password Input", password);
        // Now and then a mistyped confirmation, which is refused.
        SetText(e, "CPassword Input", Chance(0.2f) ? password + "x" : password);
        signedUp_ = Click(e, "SignUp Button") && Chance(0.8f);
    } else if (signedIn_) {
        signedIn_ = !Click(e, "LogOut Button");
    } else {
        SetText(e, "Email Login Input", email_);
        SetText(e, "Password Login Input", Chance(0.15f) ? "wrong" : password);
        signedIn_ = Click(e, "Login Button");
    }
    // The panel closes by itself after a login that worked; otherwise the bot closes it.
    if (Active(e, "Account Panel")) {
        (void)Click(e, "Close Account Button");
    }
    // The account work completes on the services' threads; give it time before moving on.
    Wait(60, 120);
}

void BotPlayer::ActInPlay(engine::Engine& e) {
    if (Active(e, "Lose Panel")) {
        ActOnEndPanel(e);
        return;
    }
    const auto* pause = FindComponent<PauseMenu>(e, Objects::kPauseBtn);
    if (pause != nullptr && pause->isPaused) {
        ActWhilePaused(e);
        return;
    }
    const auto* drop = FindComponent<FoodDrop>(e, Objects::kCapsule);
    const auto* bounds = FindComponent<Bounds>(e, Objects::kBounds);
    if (drop == nullptr || !drop->canDrop || (bounds != nullptr && !bounds->canClick)) {
        Wait(1, 5);
        return;
    }
    // Decided once per drop, so the odds do not depend on how long a drop blocks the next.
    for (const Ability& ability : kAbilities) {
        const auto* bar = FindComponent<engine::Image>(e, ability.bar);
        if (bar != nullptr && bar->fillAmount >= 1.0f && Chance(0.5f) && Click(e, ability.button)) {
            Wait(20, 40);
            return;
        }
    }
    if (!options_.sideTrips) {
        StartDrop(e);
        return;
    }
    if (patience_ >= 0 && gameDrops_ >= patience_ && Click(e, Objects::kPauseBtn)) {
        leaving_ = true;
        Wait(20, 90);
        return;
    }
    if (Chance(0.05f)) {
        (void)Click(e, Objects::kPauseBtn);
        Wait(20, 90);
        return;
    }
    if (Chance(0.01f)) {
        (void)Click(e, Chance(0.5f) ? "Show Banner Button" : "Hide Banner Button");
        Wait(5, 20);
        return;
    }
    StartDrop(e);
}

void BotPlayer::ActOnEndPanel(engine::Engine& e) {
    Wait(20, 60);
    const float pick = random_.Value();
    if (pick < 0.25f) {
        if (Click(e, Chance(0.5f) ? "Watch Ad Button" : "Rewarded Ad Button")) {
            return;
        }
    }
    if (pick < 0.60f) {
        if (Click(e, "Lose Continue Button") || Click(e, "Lose Resume Button")) {
            return;
        }
    }
    if (pick < 0.90f) {
        (void)Click(e, "Lose Retry Button");
    } else {
        (void)Click(e, "Lose Exit Button");
    }
}

void BotPlayer::ActWhilePaused(engine::Engine& e) {
    Wait(20, 60);
    // A restart asks first; the bot means it.
    const auto restart = [&] {
        if (Click(e, "Pause Restart Button")) {
            (void)Click(e, "Restart Confirm Button");
        }
    };
    if (leaving_) {
        if (Chance(0.5f)) {
            restart();
        } else {
            (void)Click(e, "Pause Menu Button");
        }
        return;
    }
    const float pick = random_.Value();
    if (pick < 0.5f) {
        (void)Click(e, "Pause Resume Button");
    } else if (pick < 0.6f) {
        (void)Click(e, Chance(0.5f) ? "Sound Button" : "Volume Button");
    } else if (pick < 0.8f) {
        restart();
    } else {
        (void)Click(e, "Pause Menu Button");
    }
}

float BotPlayer::AimX(engine::Engine& e) {
    const Container box = ContainerOf(e);
    const auto* drop = FindComponent<FoodDrop>(e, Objects::kCapsule);
    const engine::GameObject* first = drop != nullptr ? drop->CurrentFirstFood() : nullptr;
    if (style_ == Style::Careless && Chance(0.2f)) {
        // Over a wall's outside edge: where the dropper is let go, the food falls past the
        // container; the play scenes stop the dropper at the wall.
        return Chance(0.5f) ? random_.Range(20.0f, 120.0f) : random_.Range(960.0f, 1060.0f);
    }
    if (style_ == Style::Aim && first != nullptr && TierOfTag(first->tag) > 0 && Chance(0.8f)) {
        // The highest resting food of the same tier: the easiest one to land on.
        const engine::GameObject* target = nullptr;
        // Every active food of that tag, as FindAllWithTag would list them, without a list.
        for (const auto& food : e.Objects()) {
            const engine::GameObject* o = food.get();
            if (!o->CompareTag(first->tag) || !o->ActiveInHierarchy()) {
                continue;
            }
            const engine::Vec3 p = o->GetTransform().Position();
            if (o != first && p.y < box.restingBelowY &&
                (target == nullptr || p.y > target->GetTransform().Position().y)) {
                target = o;
            }
        }
        if (target != nullptr) {
            const float jitter = random_.Range(-10.0f, 10.0f);
            return std::clamp(target->GetTransform().Position().x + jitter, box.minX, box.maxX);
        }
    }
    return random_.Range(box.minX, box.maxX);
}

void BotPlayer::StartDrop(engine::Engine& e) {
    touchX_ = AimX(e);
    e.GetInput().PointerDown(0, {touchX_, kTouchScreenY});
    touching_ = true;
    // The dropper eases toward the finger; most drops wait for it, a few are hasty.
    const bool hasty = style_ == Style::Careless || Chance(0.1f);
    releaseFrame_ = frame_ + (hasty ? random_.Range(1, 10) : random_.Range(30, 60));
}

void BotPlayer::StepTouch(engine::Engine& e) {
    if (frame_ >= releaseFrame_ || e.Holder() != nullptr) {
        e.GetInput().PointerUp(0);
        touching_ = false;
        ++gameDrops_;
        Wait(5, 30);
        return;
    }
    if (Chance(0.1f)) {
        // A restless finger: small moves around the aim.
        const float x = std::clamp(touchX_ + random_.Range(-15.0f, 15.0f), 0.0f, 1080.0f);
        e.GetInput().PointerMove(0, {x, kTouchScreenY});
    }
}

void BotPlayer::Finish(engine::Engine& e) {
    for (const auto& [scene, best] : best_) {
        const auto key = GameManager::HighScoreKey(scene);
        if (!key) {
            continue;
        }
        const int stored = e.GetSettings().GetInt(*key, 0);
        engine::Log::Info(std::string(kLogPrefix) + "best score in \"" + scene +
                          "\": " + std::to_string(best) + ", stored " + std::to_string(stored));
        if (stored != best) {
            engine::Log::Error(std::string(kLogPrefix) + "stored high score " +
                               std::to_string(stored) + " of \"" + scene +
                               "\" is not the best score seen, " + std::to_string(best));
        }
    }
}

}  // namespace grubtide
