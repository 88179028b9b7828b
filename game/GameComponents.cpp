/*
 * Gives the engine's registry a text name for the game's component types, so that scene and
 * template data can ask for a type by string. Entries outside the loop pass just a type and its
 * name; tiers 2 to 10 share one class, so a loop passes a maker that supplies the tier. The names
 * are data as much as code: AbilityCharge.cpp compares the component types in a template's
 * definition with two of them, so a rename has to reach the content and that file too.
 */
#include "game/GameComponents.h"

#include <memory>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "game/abilities/AbilityButtonLook.h"
#include "game/abilities/Bomb_Controller.h"
#include "game/abilities/RandomAbility.h"
#include "game/abilities/SpecialFoodUpgrade.h"
#include "game/accounts/AccountPanel.h"
#include "game/accounts/Auth.h"
#include "game/accounts/BackendInit.h"
#include "game/accounts/Leaderboard.h"
#include "game/accounts/LeaderboardScreen.h"
#include "game/accounts/SavePlayerData.h"
#include "game/ads/AdsInitializer.h"
#include "game/ads/AfterAd.h"
#include "game/ads/BannerAd.h"
#include "game/ads/InterstitialAd.h"
#include "game/ads/RewardedAdsButton.h"
#include "game/ads/WatchAdButton.h"
#include "game/drop/AimLine.h"
#include "game/drop/Destroy.h"
#include "game/drop/DropReadyLook.h"
#include "game/drop/DropperLimits.h"
#include "game/drop/FixedTierController.h"
#include "game/drop/Food11Controller.h"
#include "game/drop/Food1Controller.h"
#include "game/drop/FoodDrop.h"
#include "game/drop/Hierarchy.h"
#include "game/drop/Score.h"
#include "game/drop/TierChain.h"
#include "game/flow/AudioManager.h"
#include "game/flow/AwayPause.h"
#include "game/flow/ContinueRun.h"
#include "game/flow/DesktopOnly.h"
#include "game/flow/DeveloperOnly.h"
#include "game/flow/FPSLimiter.h"
#include "game/flow/FirstGameHints.h"
#include "game/flow/GameControls.h"
#include "game/flow/GameManager.h"
#include "game/flow/HeartsLabel.h"
#include "game/flow/MainMenu.h"
#include "game/flow/MangerEnabler.h"
#include "game/flow/MuteAudio.h"
#include "game/flow/MuteIcon.h"
#include "game/flow/MuteManager.h"
#include "game/flow/PanelToggle.h"
#include "game/flow/PauseMenu.h"
#include "game/flow/PauseMenuDisabler.h"
#include "game/flow/RetryButton.h"
#include "game/flow/RunSave.h"
#include "game/flow/SettingsPanel.h"
#include "game/flow/TannieSpeech.h"
#include "game/loss/Bounds.h"
#include "game/loss/EndPanelView.h"
#include "game/loss/FoodDetection.h"
#include "game/loss/FoodHeightMarker.h"
#include "game/loss/OneWayColider.h"
#include "game/replay/DailyLabel.h"

namespace grubtide {

// A new component needs its header included above and an entry here; the text is written out by
// hand, so renaming a class does not change the name content uses.
void RegisterGameComponents(engine::ComponentRegistry& r) {
    // drop and merge
    r.Register<FoodDrop>("FoodDrop");
    // Grouped with the drop components although its header is in game/replay.
    r.Register<DailyLabel>("DailyLabel");
    r.Register<DropperLimits>("DropperLimits");
    r.Register<DropReadyLook>("DropReadyLook");
    // Bomb_Controller looks for this class on a blasted food and adds its ScoreValue to its
    // ScoreTarget; a food without it scores 10 x the tier of its tag, so a "Food7" gives 70.
    r.Register<Food1Controller>("Food1Controller");
    // "Food2Controller" .. "Food10Controller": one fixed-tier rule, bound to its tier.
    for (int tier = 2; tier <= 10; ++tier) {
        // FixedTierController takes its tier in the constructor, which a type and a name alone
        // cannot supply, hence the maker. The tier is captured by value because the maker outlives
        // the loop variable: tier 4 registers "Food4Controller", whose maker still passes 4 when
        // called later.
        r.Register("Food" + std::to_string(tier) + "Controller",
                   [tier] { return std::make_unique<FixedTierController>(tier); });
    }
    // The loop stops at 10 because the top tier, like the first, has a class of its own; together
    // they cover the eleven tiers of kTierCount.
    r.Register<Food11Controller>("Food11Controller");
    r.Register<Score>("Score");
    r.Register<AimLine>("AimLine");
    r.Register<Hierarchy>("Hierarchy");
    r.Register<TierChain>("TierChain");
    // A component type, not the engine's Destroy call that removes an object.
    r.Register<Destroy>("Destroy");
    // loss
    r.Register<Bounds>("Bounds");
    r.Register<EndPanelView>("EndPanelView");
    r.Register<FoodDetection>("FoodDetection");
    r.Register<FoodHeightMarker>("FoodHeightMarker");
    r.Register<OneWayColider>("OneWayColider");
    // abilities
    r.Register<Bomb_Controller>("Bomb_Controller");
    // Its "ability" field has to hold the name an ability is registered under, since it is
    // compared with QueuedAbility's answer.
    r.Register<AbilityButtonLook>("AbilityButtonLook");
    r.Register<RandomAbility>("RandomAbility");
    // This name and "Bomb_Controller" are repeated as constants in AbilityCharge.cpp. If they
    // differed, a queued item would pass for a food and a press could overwrite it.
    r.Register<SpecialFoodUpgrade>("SpecialFoodUpgrade");
    // flow
    r.Register<GameManager>("GameManager");
    r.Register<HeartsLabel>("HeartsLabel");
    r.Register<PanelToggle>("PanelToggle");
    r.Register<FirstGameHints>("FirstGameHints");
    r.Register<MuteIcon>("MuteIcon");
    r.Register<DesktopOnly>("DesktopOnly");
    r.Register<DeveloperOnly>("DeveloperOnly");
    r.Register<PauseMenu>("PauseMenu");
    // The same text is also an object name in SceneContract.h, by which Bomb_Controller finds the
    // instance; the two are separate and change separately.
    r.Register<AudioManager>("AudioManager");
    r.Register<MuteManager>("MuteManager");
    r.Register<MangerEnabler>("MangerEnabler");
    r.Register<MainMenu>("MainMenu");
    r.Register<PauseMenuDisabler>("PauseMenuDisabler");
    r.Register<RetryButton>("RetryButton");
    r.Register<TannieSpeech>("TannieSpeech");
    r.Register<MuteAudio>("MuteAudio");
    r.Register<FPSLimiter>("FPSLimiter");
    r.Register<GameControls>("GameControls");
    r.Register<AwayPause>("AwayPause");
    r.Register<RunSave>("RunSave");
    r.Register<ContinueRun>("ContinueRun");
    r.Register<SettingsPanel>("SettingsPanel");
    // accounts
    r.Register<BackendInit>("BackendInit");
    r.Register<AccountPanel>("AccountPanel");
    r.Register<SavePlayerData>("SavePlayerData");
    r.Register<Auth>("Auth");
    r.Register<Leaderboard>("Leaderboard");
    r.Register<LeaderboardScreen>("LeaderboardScreen");
    // ads
    r.Register<AdsInitializer>("AdsInitializer");
    r.Register<BannerAd>("BannerAd");
    r.Register<InterstitialAd>("InterstitialAd");
    r.Register<WatchAdButton>("WatchAdButton");
    r.Register<RewardedAdsButton>("RewardedAdsButton");
    r.Register<AfterAd>("AfterAd");
}

}  // namespace grubtide
