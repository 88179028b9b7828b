// The game's identifiers at the game service, as the game service issued them for this game.
// The server knows the same leaderboard id (GRUBTIDE_SERVER_LEADERBOARDS, its default).
#pragma once

namespace Grubtide {

class GameServiceIds {
public:
    static constexpr const char* leaderboard_grubtide_leaderboard =
        "leaderboard_grubtide_leaderboard";
};

}  // namespace Grubtide
