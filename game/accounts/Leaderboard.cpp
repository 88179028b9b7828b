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

namespace grubtide {

using services::LeaderboardEntry;
using services::Result;
using services::ScoreReport;

namespace {

constexpr std::size_t kShownEntries = 10;

// Runs `then(true)` once the player is signed in to the game service (signing in first when
// needed, as the platform's social sign-in would), `then(false)` when that fails. Any thread.
void WithPlayer(const std::shared_ptr<services::GameService>& game,
                std::function<void(bool)> then) {
    if (game->IsAuthenticated()) {
        then(true);
        return;
    }
    game->Authenticate([then](const services::Status& status) { then(status.IsOk()); });
}

// The report's callback only logs, so it runs where the report completes.
void Report(const engine::Engine& engine, std::int64_t score) {
    AccountServices* services = AccountServices::Of(engine);
    if (services == nullptr) {
        engine::Log::Info("Score failed to add Leaderboard");
        return;
    }
    std::shared_ptr<services::GameService> game = services->Game();
    WithPlayer(game, [game, score](bool signedIn) {
        if (!signedIn) {
            engine::Log::Info("Score failed to add Leaderboard");
            return;
        }
        game->ReportScore(Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard, score,
                          [](const Result<ScoreReport>& report) {
                              engine::Log::Info(report.status.IsOk()
                                                    ? "Score added to Leaderboard"
                                                    : "Score failed to add Leaderboard");
                          });
    });
}

}  // namespace

void Leaderboard::Reflect(engine::Fields& f) {
    f.Field("text", text);
    f.Method("ShowLeaderboardUI", [this] { ShowLeaderboardUI(); });
    f.Method("LeaderboardPost", [this] { LeaderboardPost(); });
}

void Leaderboard::ShowLeaderboardUI() {
    AccountServices* services = AccountServices::Of(GetEngine());
    if (services == nullptr) {
        return;
    }
    using Entries = Result<std::vector<LeaderboardEntry>>;
    std::function<void(const Entries&)> show = AccountServices::OnMain<Leaderboard, Entries>(
        *this, [](Leaderboard& self, const Entries& top) {
            if (!top.status.IsOk()) {
                return;  // the screen cannot be shown: swallowed, as the game service's are
            }
            if (auto* screen = self.GetEngine().FindObjectOfType<LeaderboardScreen>()) {
                screen->Show(top.value);
            }
        });
    std::shared_ptr<services::GameService> game = services->Game();
    WithPlayer(game, [game, show](bool signedIn) {
        if (!signedIn) {
            show(Entries{services::Status::Failed("Not signed in to the game service"), {}});
            return;
        }
        game->LoadTopScores(Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard,
                            kShownEntries, show);
    });
}

void Leaderboard::LeaderboardPost() {
    Report(GetEngine(), 100);
}

void Leaderboard::ReportHighScore(const engine::Engine& engine, int score) {
    Report(engine, score);
}

}  // namespace grubtide
