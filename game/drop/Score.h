// The score counter on "ScoreHeading": merges add to score; its label follows every frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Text;
}

namespace grubtide {

class GameManager;

class Score : public engine::Component {
public:
    int score = 0;
    engine::Ref<engine::Text> scoreText;

    void OnStart() override;
    void OnFrame() override;
    void Reflect(engine::Fields& f) override;
    void WriteState(nlohmann::json& state) const override;

private:
    engine::Ref<GameManager> gm_;
};

}  // namespace grubtide
