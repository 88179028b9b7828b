#include "game/accounts/LeaderboardScreen.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace grubtide {

void LeaderboardScreen::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Field("rows", rows);
    f.Method("Close", [this] { Close(); });
}

std::string LeaderboardScreen::Format(const std::vector<services::LeaderboardEntry>& entries) {
    if (entries.empty()) {
        return "No scores yet";
    }
    std::string out;
    for (const services::LeaderboardEntry& e : entries) {
        if (!out.empty()) {
            out += "\n";
        }
        out += std::to_string(e.rank) + ".  " + (e.displayName.empty() ? "?" : e.displayName) +
               "  " + std::to_string(e.score) + (e.isSelf ? "  (you)" : "");
    }
    return out;
}

void LeaderboardScreen::Show(const std::vector<services::LeaderboardEntry>& entries) {
    if (rows) {
        rows->text = Format(entries);
    }
    if (panel) {
        panel->SetActive(true);
    }
}

void LeaderboardScreen::Close() {
    if (panel) {
        panel->SetActive(false);
    }
}

}  // namespace grubtide
