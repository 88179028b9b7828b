// The menu's "Continue Button": shown only when the device keeps a game in progress that this
// content can restore (SavedRun.h; a damaged one is set aside with a warning and the button stays
// hidden, so nothing ever blocks a new game). Pressing it loads the saved game's scene, where
// RunSave puts the game back as it was. While shown it hides `hides` (the menu's tagline, whose
// place it takes). Main thread only.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/flow/SavedRun.h"

namespace grubtide {

class ContinueRun : public engine::Component {
public:
    engine::Ref<engine::GameObject> hides;

    void OnLoad() override;
    void Reflect(engine::Fields& f) override;

    // Loads the saved game's scene and hands the run over; nothing without a saved game.
    void Continue();

    [[nodiscard]] bool HasRun() const { return run_.has_value(); }

private:
    std::optional<SavedRun> run_;
};

}  // namespace grubtide
