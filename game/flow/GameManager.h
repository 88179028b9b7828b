// The one component that lives for the whole run: hearts, the high score to beat, the mode
// flag diableAd and the per-scene high-score keys.
#pragma once

#include "engine/Component.h"
#include "engine/Fields.h"

namespace grubtide {

class Score;

class GameManager : public engine::Component {
public:
    static engine::Ref<GameManager> instance;

    engine::Ref<Score> score;
    int highscore = 0;
    int hearts = 0;

    void OnLoad() override;
    void Reflect(engine::Fields& f) override;
};

}  // namespace grubtide
