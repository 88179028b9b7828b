#include "game/flow/HeartsLabel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"

namespace grubtide {

void HeartsLabel::Reflect(engine::Fields& f) {
    f.Field("label", label);
    f.Field("heartsModeOnly", heartsModeOnly);
}

void HeartsLabel::OnLoad() {
    if (!label) {
        label = GetGameObject().GetComponent<engine::Text>();
    }
    Refresh(true);
    if (heartsModeOnly) {
        const GameManager* gm = GameManager::instance.Get();
        heartsModeOnly->SetActive(gm != nullptr && gm->diableAd);
    }
}

void HeartsLabel::OnEnable() {
    Refresh(false);
}

void HeartsLabel::OnFrame() {
    Refresh(false);
}

void HeartsLabel::Refresh(bool always) {
    // Only a change is written, so the label keeps what the game manager itself writes (it
    // writes the same count when a heart is spent).
    const GameManager* gm = GameManager::instance.Get();
    if (gm == nullptr || !label || (!always && shown_ == gm->hearts)) {
        return;
    }
    shown_ = gm->hearts;
    label->text = std::to_string(gm->hearts);
}

}  // namespace grubtide
