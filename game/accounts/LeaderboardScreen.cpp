#include "game/accounts/LeaderboardScreen.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "game/accounts/PanelControls.h"

namespace grubtide {

namespace {

constexpr const char* kEllipsis = "\u2026";

}  // namespace

void LeaderboardScreen::Reflect(engine::Fields& f) {
    f.Field("panel", panel);
    f.Field("ranks", ranks);
    f.Field("names", names);
    f.Field("scores", scores);
    f.Field("highlights", highlights);
    f.Field("message", message);
    f.Field("retryButton", retryButton);
    f.Field("signInText", signInText);
    f.Field("signInLine", signInLine);
    f.Method("Close", [this] { Close(); });
}

void LeaderboardScreen::OnFrame() {
    if (const engine::Text* box = signInText.Get()) {
        SetLabel(signInLine, OneLine(box->text));
    }
}

std::string LeaderboardScreen::PlainName(std::string_view name) {
    std::string out;
    for (const char c : engine::utf8::Truncate(name, kMaxNameCharacters)) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
    }
    return out;
}

std::string LeaderboardScreen::ColumnName(std::string_view name) {
    const std::string plain = PlainName(name);
    if (engine::utf8::Length(plain) <= kColumnCharacters) {
        return plain;
    }
    return std::string(engine::utf8::Truncate(plain, kColumnCharacters - 1)) + kEllipsis;
}

std::string LeaderboardScreen::OneLine(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) {
            out += (out.empty() ? "" : " - ") + std::string(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

void LeaderboardScreen::ClearRows() {
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        SetLabel(ranks[i], "");
        if (i < names.size()) {
            SetLabel(names[i], "");
        }
        if (i < scores.size()) {
            SetLabel(scores[i], "");
        }
        if (i < highlights.size()) {
            SetShown(highlights[i], false);
        }
    }
}

void LeaderboardScreen::SetMessage(const std::string& text, bool retry) {
    SetLabel(message, text);
    SetShown(retryButton, retry);
}

void LeaderboardScreen::ShowLoading() {
    ClearRows();
    SetMessage("Loading the best scores\u2026", false);
    SetShown(panel, true);
}

void LeaderboardScreen::Show(const std::vector<services::LeaderboardEntry>& entries) {
    ClearRows();
    const std::size_t rows = std::min({ranks.size(), names.size(), scores.size()});
    for (std::size_t i = 0; i < entries.size() && i < rows; ++i) {
        const services::LeaderboardEntry& e = entries[i];
        SetLabel(ranks[i], std::to_string(e.rank));
        SetLabel(names[i], ColumnName(e.displayName));
        SetLabel(scores[i], std::to_string(e.score));
        if (i < highlights.size()) {
            SetShown(highlights[i], e.isSelf);
        }
    }
    SetMessage(entries.empty() ? "No scores yet. Play a game and be the first!" : "", false);
    SetShown(panel, true);
}

void LeaderboardScreen::ShowUnavailable() {
    ClearRows();
    SetMessage("The leaderboard is not available right now.", true);
    SetShown(panel, true);
}

void LeaderboardScreen::Close() {
    SetShown(panel, false);
}

}  // namespace grubtide
