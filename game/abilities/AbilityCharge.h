// What the three abilities share: a charge that merges raise, a bar that shows it, a button whose
// look pulses while the bar is full, and the short input block around a press.
#pragma once

#include <string_view>

namespace engine {
class Button;
class Component;
class Image;
struct Template;
}  // namespace engine

namespace grubtide {

class Bounds;
class FoodDrop;

// The charge holder's every-frame step: writes charge / maxCharge into the bar's fill (before the
// clamp, so a frame that merges pushed past the maximum writes a fill above 1, drawn as full),
// then clamps the charge to maxCharge. A null bar is skipped.
void ShowCharge(engine::Image* bar, float& charge, float maxCharge);

// Switches the Animator bool "BarFull" on the button's object: content pulses the button while it
// is true. Null buttons and buttons without an Animator are skipped.
void ShowFull(const engine::Button* button, bool full);

// The ability whose item waits in entry 1 of the drop queue: the class name of the ability
// component that the entry's template carries ("Bomb_Controller" for the bomb,
// "SpecialFoodUpgrade" for the special item), or empty when entry 1 holds a food or nothing.
[[nodiscard]] std::string_view QueuedAbility(const FoodDrop* foodDrop);

// QueuedAbility for a caller that asks every frame: the answer is kept for the template it was
// worked out for (entry 1 changes with the drops), so a frame costs a comparison, not a walk
// through the template's definition.
class QueuedAbilityWatch {
public:
    [[nodiscard]] std::string_view Of(const FoodDrop* foodDrop);

private:
    const engine::Template* seen_ = nullptr;  // the content's, which outlives the scene
    std::string_view answer_;
};

// Whether a press that would fire must wait because an ability item waits in entry 1: firing
// would overwrite that item (the bomb, the special item) or act before it lands (the clear), so
// the press spends nothing. Logs so, naming the waiting item, when it waits.
[[nodiscard]] bool PressWaits(const FoodDrop* foodDrop);

// Closes dropping (foodDrop->canDrop) and the input gate (bounds->canClick), then starts the drop
// controller's ResumeWait on owner, which opens both again after 0.1 s of scaled time. Without a
// drop controller nothing would re-open them, so nothing is closed (and a warning is logged).
void BlockInput(engine::Component& owner, FoodDrop* foodDrop, Bounds* bounds);

}  // namespace grubtide
