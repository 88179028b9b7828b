// The end panel's retry and exit buttons. Neither stores a high score: the end panel already
// has.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace grubtide {

class FoodDrop;

class RetryButton : public engine::Component {
public:
    engine::Ref<FoodDrop> foodDrop;  // scene value; its pauseMenu's isPaused is cleared

    void Reflect(engine::Fields& f) override;

    // Reloads the active scene by its build index.
    void RestartGame();
    // Loads "MenuScene".
    void ExitGame();

private:
    void Unpause();
};

}  // namespace grubtide
