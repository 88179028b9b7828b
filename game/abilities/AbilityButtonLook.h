// How an ability's button looks and explains itself. While its bar is filling the icon is
// greyed; once the bar is full the icon takes its colours and a glow shows behind the plate
// (the button's Animator pulses it too). While another ability's item (the bomb, the special
// item) waits next in the drop queue, a press would spend nothing: the button is greyed and its
// "wait" badge shows until that item is on the dropper. The first press of each ability in a
// run shows a tip saying what it does, for a few seconds of real time. Sits on the button; the
// ability's own press handling is untouched. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/abilities/AbilityCharge.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace grubtide {

class FoodDrop;

class AbilityButtonLook : public engine::Component {
public:
    engine::Ref<engine::Image> bar;   // the charge bar's fill, written by the ability
    engine::Ref<engine::Image> icon;  // its sprite switches
    engine::Ref<engine::Image> glow;  // shown while ready
    std::string readySprite;
    std::string chargingSprite;
    std::string ability;                        // its ability's class, as QueuedAbility names it
    engine::Ref<engine::GameObject> waitBadge;  // shown while another ability's item waits
    engine::Ref<engine::Text> tip;              // the one tip label of the scene
    engine::Ref<engine::GameObject> tipBox;     // what to show and hide with it (its backing)
    std::string tipText;
    float tipSeconds = 3.0f;  // real seconds

    void OnStart() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;

    // Shows this ability's tip unless it was shown before in this run.
    void ShowTipOnce();

private:
    [[nodiscard]] bool Ready() const;
    engine::Ref<FoodDrop> foodDrop_;
    QueuedAbilityWatch queued_;  // asked every frame
    engine::Routine HideTipLater();
};

}  // namespace grubtide
