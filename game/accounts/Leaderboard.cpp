#include "game/accounts/Leaderboard.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "game/accounts/GameServiceIds.h"
#include "game/accounts/LeaderboardScreen.h"
#include "game/accounts/Services.h"

namespace grubtide {

using services::LeaderboardEntry;
using services::Result;
using services::ScoreReport;

namespace {

constexpr std::size_t kShownEntries = 10;

// The report's callback only logs, so it runs where the report completes.
void Report(std::int64_t score) {
    Services* services = Services::Current();
    if (services == nullptr) {
        engine::Log::Info("Score failed to add Leaderboard");
        return;
    }
    services->Game()->ReportScore(Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard, score,
                                  [](const Result<ScoreReport>& report) {
                                      engine::Log::Info(report.status.IsOk()
                                                            ? "Score added to Leaderboard"
                                                            : "Score failed to add Leaderboard");
                                  });
}

}  // namespace

void Leaderboard::Reflect(engine::Fields& f) {
    f.Field("text", text);
    f.Method("ShowLeaderboardUI", [this] { ShowLeaderboardUI(); });
    f.Method("LeaderboardPost", [this] { LeaderboardPost(); });
}

void Leaderboard::ShowLeaderboardUI() {
    Services* services = Services::Current();
    if (services == nullptr) {
        return;
    }
    using Entries = Result<std::vector<LeaderboardEntry>>;
    services->Game()->LoadTopScores(
        Grubtide::GameServiceIds::leaderboard_grubtide_leaderboard, kShownEntries,
        Services::OnMain<Leaderboard, Entries>(*this, [](Leaderboard& self, const Entries& top) {
            if (!top.status.IsOk()) {
                return;  // the screen cannot be shown: swallowed, as the game service's are
            }
            if (LeaderboardScreen* screen =
                    self.GetEngine().FindObjectOfType<LeaderboardScreen>()) {
                screen->Show(top.value);
            }
        }));
}

void Leaderboard::LeaderboardPost() {
    Report(100);
}

void Leaderboard::ReportHighScore(int score) {
    Report(score);
}

}  // namespace grubtide
