#include "game/accounts/Leaderboard.h"

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/accounts/AccountServices.h"
#include "game/accounts/GameServiceIds.h"
#include "game/accounts/LeaderboardScreen.h"
#include "game/accounts/ScorePosts.h"

namespace grubtide {

using services::LeaderboardEntry;
using services::Result;

namespace {

constexpr std::size_t kShownEntries = 10;

void Report(const engine::Engine& engine, std::int64_t score) {
    AccountServices* services = AccountServices::Of(engine);
    if (services == nullptr) {
        engine::Log::Info("Score failed to add Leaderboard");
        engine::Log::Warning("Score post failed: the game's services are not running");
        return;
    }
    services->PostScore(score);
}

}  // namespace

void Leaderboard::Reflect(engine::Fields& f) {
    f.Field("text", text);
    f.Method("ShowLeaderboardUI", [this] { ShowLeaderboardUI(); });
    f.Method("LeaderboardPost", [this] { LeaderboardPost(); });
}

void Leaderboard::ShowLeaderboardUI() {
    LeaderboardScreen* screen = GetEngine().FindObjectOfType<LeaderboardScreen>();
    if (screen != nullptr) {
        screen->ShowLoading();
    }
    AccountServices* services = AccountServices::Of(GetEngine());
    using Entries = Result<std::vector<LeaderboardEntry>>;
    std::function<void(const Entries&)> show = AccountServices::OnMain<Leaderboard, Entries>(
        *this, [](Leaderboard& self, const Entries& top) {
            auto* shown = self.GetEngine().FindObjectOfType<LeaderboardScreen>();
            if (!top.status.IsOk()) {
                engine::Log::Warning("Leaderboard could not be loaded: " + top.status.Error());
                if (shown != nullptr) {
                    shown->ShowUnavailable();
                }
                return;
            }
            if (shown != nullptr) {
                shown->Show(top.value);
            }
        });
    if (services == nullptr) {
        engine::Log::Warning(
            "Leaderboard could not be loaded: the game's services are not running");
        if (screen != nullptr) {
            screen->ShowUnavailable();
        }
        return;
    }
    std::shared_ptr<services::GameService> game = services->Game();
    const std::string board = Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard;
    // With an e-mail account signed in, its own row is the one to mark.
    if (const std::string account = services->LeaderboardOwner(); !account.empty()) {
        game->LoadTopScores(board, kShownEntries, show, account);
        return;
    }
    WithGamePlayer(game, [game, board, show](const services::Status& signedIn) {
        if (!signedIn.IsOk()) {
            show(Entries{signedIn, {}});
            return;
        }
        game->LoadTopScores(board, kShownEntries, show);
    });
}

void Leaderboard::LeaderboardPost() {
    Report(GetEngine(), 100);
}

void Leaderboard::ReportHighScore(const engine::Engine& engine, int score) {
    Report(engine, score);
}

}  // namespace grubtide
