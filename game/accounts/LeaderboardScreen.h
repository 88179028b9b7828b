// The game service's leaderboard screen, drawn in the game: a panel with one line per entry
// ("1.  Ann  250", the player's own entry marked), hidden until Leaderboard::ShowLeaderboardUI
// fills it, closed by its button. The component sits on an always-active object so it can be
// found; `panel` is the part that shows and hides. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "services/GameService.h"

namespace engine {
class Text;
}

namespace grubtide {

class LeaderboardScreen : public engine::Component {
public:
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> rows;

    void Reflect(engine::Fields& f) override;

    // Writes the entries into `rows` and shows `panel`.
    void Show(const std::vector<services::LeaderboardEntry>& entries);
    void Close();

    // The text of the rows for these entries.
    [[nodiscard]] static std::string Format(const std::vector<services::LeaderboardEntry>& entries);
};

}  // namespace grubtide
