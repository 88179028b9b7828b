// Runs the server would not take when they were sent (a 4xx: a record of an older version of the
// game, a daily challenge already closed), so the leaderboard can tell the player why their run
// is not being checked. The latest per board ("endless", "pizza", "braai", "daily"); a run of
// the board that the server takes later clears it. Kept in "<prefDir>/refused_runs.json"
// (written whole, atomically), so a refusal met while sending at the start of the game is still
// shown after a restart. A file that cannot be read is set aside with a warning. Main thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "services/GameService.h"

namespace grubtide {

class RunRefusals {
public:
    static constexpr const char* kFileName = "refused_runs.json";

    // Reads the refusals kept in `prefDir` (none when the file is missing).
    explicit RunRefusals(std::filesystem::path prefDir);

    // The board a refusal is kept under: the record's board, with every day's daily as "daily".
    [[nodiscard]] static std::string Tab(std::string_view board);

    // A run of `board` (a record's, see BoardOf) claiming `score` was refused, and why.
    void Refused(std::string_view board, std::int64_t score, std::string reason);
    // A run of `board` was taken by the server: an earlier refusal no longer says how it went.
    void Taken(std::string_view board);
    // The latest refusal for a board (any of a record's or a tab's names), with status
    // "not taken", its claimed score and the server's reason.
    [[nodiscard]] std::optional<services::RunState> Latest(std::string_view board) const;

private:
    void Store() const;

    std::filesystem::path dir_;
    std::map<std::string, services::RunState, std::less<>> latest_;
};

}  // namespace grubtide
