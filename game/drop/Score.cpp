#include "game/drop/Score.h"

#include <nlohmann/json.hpp>

#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"

namespace grubtide {

void Score::Reflect(engine::Fields& f) {
    f.Field("score", score);
    f.Field("scoreText", scoreText);
}

void Score::OnStart() {
    // The surviving instance, not whichever manager a type search meets first: a second copy in
    // this scene is about to remove itself.
    gm_ = GameManager::instance;
    if (gm_) {
        gm_->score = this;
    }
}

void Score::OnFrame() {
    if (scoreText) {
        scoreText->text = std::to_string(score);
    }
}

void Score::WriteState(nlohmann::json& state) const {
    state["score"] = score;
}

}  // namespace grubtide
