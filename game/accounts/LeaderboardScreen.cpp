/*
 * Draws the leaderboard panel, turning board entries, the player's own standing and failures into
 * label texts cut to fit. A load goes from SelectTab and ShowLoading to one of ShowVerified,
 * ShowUnverified or ShowUnavailable. Each of these clears the rows, the own line and the run line
 * before writing, so nothing of the former board stays. Texts for those labels must therefore be
 * set after Show or ClearRows, or they are lost.
 */
#include "game/accounts/LeaderboardScreen.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "game/accounts/PanelControls.h"

namespace grubtide {

namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr std::size_t kMaxReasonCharacters = 160;

// One line of at most `max` characters, control characters as spaces.
std::string Plain(std::string_view text, std::size_t max) {
    std::string out;
    for (const char c : engine::utf8::Truncate(text, max)) {
        // Read as unsigned because plain char may be signed: the bytes of a non-ASCII character
        // would then be negative, fall below 0x20 and turn into spaces.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
    }
    return out;
}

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
    f.Field("title", title);
    f.Field("ownLine", ownLine);
    f.Field("runLine", runLine);
    f.Field("tabMarks", tabMarks);
    f.Method("Close", [this] { Close(); });
}

void LeaderboardScreen::OnFrame() {
    // Copied on each frame, so the line follows the text whenever it changes; with no text set,
    // the line is left alone.
    if (const engine::Text* box = signInText.Get()) {
        SetLabel(signInLine, OneLine(box->text));
    }
}

std::string LeaderboardScreen::PlainName(std::string_view name) {
    return Plain(name, kMaxNameCharacters);
}

std::string LeaderboardScreen::ColumnName(std::string_view name) {
    const std::string plain = PlainName(name);
    if (engine::utf8::Length(plain) <= kColumnCharacters) {
        return plain;
    }
    // One character fewer is kept, so the ellipsis takes the last place and the result still fits
    // kColumnCharacters.
    return std::string(engine::utf8::Truncate(plain, kColumnCharacters - 1)) + kEllipsis;
}

std::string LeaderboardScreen::ColumnScore(std::int64_t score) {
    std::string whole = std::to_string(score);
    // Negative numbers stay whole, as the minus sign would be counted as a digit below.
    if (score < 0 || whole.size() <= kScoreCharacters) {
        return whole;
    }
    // Three figures of the number, with the point after `integer` of them.
    // Appended piece by piece: GCC 12 reports a false -Wrestrict on "literal" + std::string.
    const auto figures = [&whole](std::size_t integer, const std::string& unit) {
        std::string out = whole.substr(0, integer);
        if (integer < 3) {
            out.append(1, '.').append(whole, integer, 3 - integer);
        }
        return out.append(unit);
    };
    static constexpr struct {
        std::size_t digits;  // the most digits a number written with this unit has
        const char* unit;
    } kUnits[] = {{9, "M"}, {12, "B"}, {15, "T"}};
    // The units must stay in rising order, since the first one with room for the number is taken.
    for (const auto& u : kUnits) {
        if (whole.size() <= u.digits) {
            // Digits beyond the unit's zeros go before the point: 1234567, if too long to stay
            // whole, gives 7 - (9 - 3) = 1 and "1.23M"; 123456789 gives 3 and "123M". Further
            // figures are dropped, not rounded. Six digits would give 0, leaving nothing before
            // the point, so such numbers must have returned above.
            return figures(whole.size() - (u.digits - 3), u.unit);
        }
    }
    // From 16 digits on, the power of ten is one less than the digit count: 1234567890123456
    // becomes "1.23e15".
    return figures(1, std::string(1, 'e').append(std::to_string(whole.size() - 1)));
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

void LeaderboardScreen::SelectTab(std::string_view board) {
    for (std::size_t i = 0; i < tabMarks.size() && i < std::size(kTabs); ++i) {
        SetShown(tabMarks[i], board == kTabs[i]);
    }
    static constexpr const char* kTitles[] = {"Endless", "Pizza", "Braai", "Daily challenge",
                                              "Unverified scores"};
    // Titles are read with the index of kTabs, so both lists must keep one order, with a title for
    // each tab. A board that matches no tab leaves the title as it was.
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
        if (board == kTabs[i]) {
            SetLabel(title, kTitles[i]);
        }
    }
}

void LeaderboardScreen::ShowVerified(const services::VerifiedBoard& board,
                                     const std::vector<std::int64_t>& waiting,
                                     const std::optional<services::RunState>& notTaken) {
    // Has to come first: Show blanks the own and run lines and sets its own message, which the
    // calls below then replace.
    Show(board.entries);
    if (board.entries.empty()) {
        SetMessage("No verified scores yet. Set a best and it is checked by replay.", false);
    }
    if (board.board.starts_with("daily-")) {
        SetLabel(title, "Daily " + board.board.substr(6));
    }
    SetLabel(ownLine, board.selfRank > 0 ? "Your best: " + std::to_string(board.selfScore) +
                                               ", rank " + std::to_string(board.selfRank)
                                         : "You are not on this board yet");
    std::string run;
    // One run is told of, chosen in this order: waiting on the device, not taken, being checked,
    // refused. With several waiting, the last in the list is named; with none of the four, the
    // line is empty.
    if (!waiting.empty()) {
        run = "Your run of " + std::to_string(waiting.back()) +
              " points waits to be sent for checking";
    } else if (notTaken) {
        // Newer than anything the server tells of: a run it took since would have cleared it.
        run = "Your run of " + std::to_string(notTaken->claimedScore) +
              " points was not taken: " + Plain(notTaken->reason, kMaxReasonCharacters);
    } else if (board.checking) {
        run = "Your run of " + std::to_string(board.checking->claimedScore) +
              (board.checking->offline ? " points, played offline, is being checked\u2026"
                                       : " points is being checked\u2026");
    } else if (board.refused) {
        run = "Your run of " + std::to_string(board.refused->claimedScore) +
              " points was refused: " + Plain(board.refused->reason, kMaxReasonCharacters);
    }
    SetLabel(runLine, run);
}

void LeaderboardScreen::ClearRows() {
    SetLabel(ownLine, "");
    SetLabel(runLine, "");
    // Counting by ranks is enough, because Show fills no row beyond them; the other lists may be
    // shorter and are checked one by one.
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
    // A row needs all three labels, while highlights may be fewer and are checked apart. With 10
    // entries and 8 such rows, the first 8 show.
    const std::size_t rows = std::min({ranks.size(), names.size(), scores.size()});
    for (std::size_t i = 0; i < entries.size() && i < rows; ++i) {
        const services::LeaderboardEntry& e = entries[i];
        SetLabel(ranks[i], std::to_string(e.rank));
        SetLabel(names[i], ColumnName(e.displayName));
        SetLabel(scores[i], ColumnScore(e.score));
        if (i < highlights.size()) {
            SetShown(highlights[i], e.isSelf);
        }
    }
    SetMessage(entries.empty() ? "No scores yet. Play a game and be the first!" : "", false);
    SetShown(panel, true);
}

void LeaderboardScreen::ShowUnverified(const std::vector<services::LeaderboardEntry>& entries) {
    Show(entries);
    SetLabel(ownLine, "Scores as sent: not checked by replay");
}

void LeaderboardScreen::ShowUnavailable(const services::Status& why) {
    ClearRows();
    // Of the screen's states, this one alone offers the retry button; ShowLoading hides it again
    // when a new load starts.
    SetMessage(why.IsOffline() ? "You are offline. The best scores show once you are online."
                               : "The leaderboard is not available right now.",
               true);
    SetShown(panel, true);
}

void LeaderboardScreen::Close() {
    // Hides the panel but cancels nothing: a load still running shows it again when its answer is
    // drawn.
    SetShown(panel, false);
}

}  // namespace grubtide
