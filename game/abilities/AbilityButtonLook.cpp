/*
 * Each frame turns the charge bar's fill and the drop queue's next item into the button's look:
 * coloured and glowing when a press would fire, grey otherwise, with a badge while another
 * ability's item waits. Separately, a click shows the ability's tip once per run and a routine
 * hides it again. The buttons share the tip label and the run's record of shown tips.
 */
#include "game/abilities/AbilityButtonLook.h"

#include <memory>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Lookup.h"
#include "game/SceneContract.h"
#include "game/abilities/AbilityCharge.h"
#include "game/drop/FoodDrop.h"

namespace grubtide {

namespace {

// Which abilities' tips a run has shown: held by the run, so every scene of it agrees and a new
// run starts over.
struct ShownAbilityTips {
    // Holds the buttons' object names, not ability names, so two buttons with the same name would
    // share one showing.
    std::set<std::string, std::less<>> names;
};

ShownAbilityTips& ShownTips(engine::Engine& e) {
    if (ShownAbilityTips* shown = e.GetService<ShownAbilityTips>()) {
        return *shown;
    }
    auto made = std::make_shared<ShownAbilityTips>();
    // Taken before the move below, which leaves the local pointer empty.
    ShownAbilityTips& ref = *made;
    e.SetService(std::move(made));
    return ref;
}

}  // namespace

void AbilityButtonLook::Reflect(engine::Fields& f) {
    f.Field("bar", bar);
    f.Field("icon", icon);
    f.Field("glow", glow);
    f.Field("readySprite", readySprite);
    f.Field("chargingSprite", chargingSprite);
    f.Field("ability", ability);
    f.Field("waitBadge", waitBadge);
    f.Field("tip", tip);
    f.Field("tipBox", tipBox);
    f.Field("tipText", tipText);
    f.Field("tipSeconds", tipSeconds);
    f.Method("ShowTipOnce", [this] { ShowTipOnce(); });
}

void AbilityButtonLook::OnStart() {
    foodDrop_ = FindComponent<FoodDrop>(GetEngine(), Objects::kCapsule);
    if (auto* button = GetGameObject().GetComponent<engine::Button>()) {
        // The listener holds a Ref rather than a bare this, so a click after the component is gone
        // does nothing.
        engine::Ref<AbilityButtonLook> self(this);
        button->onClick.AddListener([self] {
            if (self) {
                self->ShowTipOnce();
            }
        });
    }
    OnFrame();
}

bool AbilityButtonLook::Ready() const {
    // At least 1, not exactly 1: ShowCharge writes the fill before it clamps the charge. Without a
    // bar the button stays grey.
    return bar && bar->fillAmount >= 1.0f;
}

void AbilityButtonLook::OnFrame() {
    const std::string_view queued = queued_.Of(foodDrop_.Get());
    const bool ready = Ready() && queued.empty();
    if (icon) {
        icon->sprite = ready ? readySprite : chargingSprite;
    }
    if (glow) {
        glow->color.a = ready ? 1.0f : 0.0f;
    }
    if (waitBadge) {
        // The ability's own queued item greys the button without a badge: with the bomb queued,
        // the bomb's button is only grey, while the others also show the badge.
        const bool waits = !queued.empty() && queued != ability;
        if (waitBadge->ActiveSelf() != waits) {
            waitBadge->SetActive(waits);
        }
    }
}

void AbilityButtonLook::ShowTipOnce() {
    if (!tip || tipText.empty()) {
        return;
    }
    ShownAbilityTips& shown = ShownTips(GetEngine());
    // The insert both tests and records, so it comes after the check for a missing tip, which must
    // not use up the one showing.
    if (!shown.names.insert(GetGameObject().name).second) {
        return;
    }
    tip->text = tipText;
    if (tipBox) {
        tipBox->SetActive(true);
    }
    StartRoutine(HideTipLater());
}

engine::Routine AbilityButtonLook::HideTipLater() {
    co_await engine::WaitRealSeconds{tipSeconds};
    // Another ability's tip may have taken the label meanwhile; that one hides itself.
    if (tip && tip->text == tipText && tipBox) {
        tipBox->SetActive(false);
    }
}

}  // namespace grubtide
