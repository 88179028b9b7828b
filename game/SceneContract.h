// The names through which the game's components find each other: tags, layers, object names,
// scene names and the copy suffix. Every text is compared exactly (case, spaces and digits).
#pragma once

#include <array>
#include <string_view>

namespace grubtide {

namespace Tags {
inline constexpr std::string_view kButton = "Button";
inline constexpr std::string_view kHeightLimiter = "height limiter";
inline constexpr std::string_view kHeightWarning = "HeightWarning";
inline constexpr std::string_view kUntagged = "Untagged";
}  // namespace Tags

inline constexpr int kTierCount = 11;
inline constexpr int kDroppableTiers = 5;

// "Food1" .. "Food11": a food's tier is decided by its tag alone.
inline constexpr std::array<std::string_view, kTierCount> kFoodTags = {
    "Food1", "Food2", "Food3", "Food4",  "Food5", "Food6",
    "Food7", "Food8", "Food9", "Food10", "Food11"};

// The tag of tier 1..11.
[[nodiscard]] constexpr std::string_view FoodTag(int tier) {
    return (tier >= 1 && tier <= kTierCount) ? kFoodTags[static_cast<size_t>(tier - 1)]
                                             : std::string_view{};
}

// The tier named by a tag, or 0 for a tag that is not a food tier.
[[nodiscard]] constexpr int TierOfTag(std::string_view tag) {
    for (int t = 1; t <= kTierCount; ++t) {
        if (kFoodTags[static_cast<size_t>(t - 1)] == tag) {
            return t;
        }
    }
    return 0;
}

namespace Layers {
inline constexpr std::string_view kFood = "Food";  // looked up by name: a project setting
inline constexpr int kBombTriggerA = 6;            // the bomb explodes on these, by number
inline constexpr int kBombTriggerB = 9;
}  // namespace Layers

namespace Objects {
inline constexpr std::string_view kCapsule = "Capsule";
inline constexpr std::string_view kScoreHeading = "ScoreHeading";
inline constexpr std::string_view kAudioManager = "AudioManager";
inline constexpr std::string_view kContainerTop = "Container Top";
inline constexpr std::string_view kBombManager = "BombManager";
inline constexpr std::string_view kRandomAbility = "RandomAbility";
inline constexpr std::string_view kSpecialUpgradeManager = "SpecialUpgradeManager";
inline constexpr std::string_view kPauseBtn = "PauseBtn";
inline constexpr std::string_view kBounds = "Bounds";
inline constexpr std::string_view kHeightLimit = "Height Limit";
inline constexpr std::string_view kAds = "Ads";
inline constexpr std::string_view kBackend = "Backend";
inline constexpr std::string_view kPausePanel = "Pause Panel";
inline constexpr std::string_view kBar = "Bar";
inline constexpr std::string_view kTntButton = "TNTButton";
inline constexpr std::string_view kUpgradeBar = "UpgradeBar";
inline constexpr std::string_view kUpgradeButton = "UpgradeButton";
inline constexpr std::string_view kRandomBar = "RandomBar";
inline constexpr std::string_view kRandomButton = "RandomButton";
inline constexpr std::string_view kDisplayName = "Display Name";
inline constexpr std::string_view kHeartsLabel = "Hearts Label";
}  // namespace Objects

// Animator bools that content binds to clips.
namespace AnimParams {
inline constexpr std::string_view kBarFull =
    "BarFull";  // an ability's button while its bar is full
}  // namespace AnimParams

namespace Scenes {
inline constexpr std::string_view kMenu = "MenuScene";
inline constexpr std::string_view kMainMenu = "MainMenu";  // tested by name; no scene has it
inline constexpr std::string_view kEndless = "TestScene";
inline constexpr std::string_view kPizza = "TestScene 1";
inline constexpr std::string_view kBraai = "TestScene 2";
inline constexpr int kMenuBuildIndex = 0;
}  // namespace Scenes

// Appended to a template's name to name its copy: "Food 3b" -> "Food 3b(Clone)".
inline constexpr std::string_view kCloneSuffix = "(Clone)";

// The droppable tiers' template names per family: endless (no suffix), braai "b", pizza "p".
inline constexpr std::array<std::string_view, 3> kFamilySuffixes = {"", "b", "p"};

}  // namespace grubtide
