// The leaderboard screen, drawn in the game: a panel above the dimmed menu with tabs for the
// verified boards (Endless, Pizza, Braai, today's Daily) and, marked unverified, the game
// service's board of every mode (scores as the game sent them, checked by nobody), the best
// scores in three columns (rank, name, score; a score too long for its column is written
// short, "9.22e18"), the player's own row
// highlighted, on a verified board the player's own best and rank and the state of their run
// still being checked (or why their last one was refused), a
// line that says when the scores are loading, missing or cannot be had (with a retry), the
// game-service sign-in text on a small line of its own, and a close button.
//
// Names come from the server and are shown as plain text: one line, control characters as
// spaces, at most 40 characters (longer ones from an older server are cut), and shortened with
// "..." where the column is too narrow. The component sits on an always-active object so it
// can be found; `panel` is the part that shows and hides. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    static constexpr std::size_t kMaxNameCharacters = 40;
    static constexpr std::size_t kColumnCharacters = 24;  // what the name column shows whole

    engine::Ref<engine::GameObject> panel;
    // One entry per row, top row first: its three labels and the highlight behind it.
    std::vector<engine::Ref<engine::Text>> ranks;
    std::vector<engine::Ref<engine::Text>> names;
    std::vector<engine::Ref<engine::Text>> scores;
    std::vector<engine::Ref<engine::GameObject>> highlights;
    engine::Ref<engine::Text> message;            // loading, no scores, unavailable
    engine::Ref<engine::GameObject> retryButton;  // shown while unavailable
    engine::Ref<engine::Text> signInText;         // the sign-in's text box (not drawn)...
    engine::Ref<engine::Text> signInLine;         // ...shown here on one small line
    engine::Ref<engine::Text> title;              // the board shown
    engine::Ref<engine::Text> ownLine;            // a verified board: the player's best and rank
    engine::Ref<engine::Text> runLine;            // ...and their run being checked or refused
    // The tabs' marks, in the order of kTabs; the shown board's is on.
    std::vector<engine::Ref<engine::GameObject>> tabMarks;

    // The boards of the tabs: "" is the game service's board of every mode, unverified.
    static constexpr const char* kTabs[] = {"endless", "pizza", "braai", "daily", ""};
    static constexpr std::size_t kScoreCharacters = 7;  // what the score column shows whole

    void Reflect(engine::Fields& f) override;
    void OnFrame() override;

    // Shows the panel with its rows emptied and "Loading..." for a listing on its way.
    void ShowLoading();
    // Writes the entries into the rows (as many as there are rows) and shows the panel.
    void Show(const std::vector<services::LeaderboardEntry>& entries);
    // The game service's board: its rows, and a line saying that nothing checked its scores.
    void ShowUnverified(const std::vector<services::LeaderboardEntry>& entries);
    // A verified board: its rows, the player's own place, and what became of their runs of it
    // (`waiting`: scores of runs still queued on the device, not yet sent; `notTaken`: the
    // latest run the server would not take when it was sent, game/replay/RunRefusals.h).
    void ShowVerified(const services::VerifiedBoard& board,
                      const std::vector<std::int64_t>& waiting,
                      const std::optional<services::RunState>& notTaken = std::nullopt);
    // Marks the tab of `board` (one of kTabs) and names it in the title.
    void SelectTab(std::string_view board);
    // Shows the panel saying the leaderboard cannot be had now, with the retry button.
    // The board could not be had: `why`, the failure, tells an offline device apart.
    void ShowUnavailable(const services::Status& why = services::Status::Failed(""));
    void Close();

    // A name from the server as the screen shows it: one line of at most kMaxNameCharacters.
    [[nodiscard]] static std::string PlainName(std::string_view name);
    // The same, fitted to the name column.
    [[nodiscard]] static std::string ColumnName(std::string_view name);
    // A score fitted to the score column: whole up to kScoreCharacters digits, else three
    // figures cut (never rounded up) with M, B or T, and past those as "9.22e18".
    [[nodiscard]] static std::string ColumnScore(std::int64_t score);
    // The sign-in's text on one line: its lines joined with " - ", empty ones left out.
    [[nodiscard]] static std::string OneLine(std::string_view text);

private:
    void ClearRows();
    void SetMessage(const std::string& text, bool retry);
};

}  // namespace grubtide
