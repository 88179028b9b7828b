/*
 * Fills the leaderboard screen from the game service and hands scores to AccountServices for
 * posting. ShowBoard and ShowLeaderboardUI work alike: they note the chosen tab in shown_, put the
 * screen in its loading state, then ask the service, either for the signed-in e-mail account or
 * after a game player sign-in. The answer comes later through a handler made with
 * AccountServices::OnMain, which gives up if shown_ no longer names the tab it was asked for. So
 * shown_ must be set before the request goes out.
 */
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
#include "game/replay/RunRecord.h"
#include "game/replay/RunRefusals.h"
#include "game/replay/RunUploads.h"

namespace grubtide {

using services::LeaderboardEntry;
using services::Result;

namespace {

constexpr std::size_t kShownEntries = 10;

// Takes the engine rather than a component, so the static ReportHighScore works with no
// Leaderboard in the scene. Without services it returns before PostScore, so this score is not
// queued for a later try.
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
    f.Method("OpenLeaderboard", [this] { OpenLeaderboard(); });
    // The names passed here are compared as plain text with shown_, the screen's tabs and the
    // result of BoardOf, so a spelling has to change in all of them together.
    f.Method("ShowEndless", [this] { ShowBoard("endless"); });
    f.Method("ShowPizza", [this] { ShowBoard("pizza"); });
    f.Method("ShowBraai", [this] { ShowBoard("braai"); });
    f.Method("ShowDaily", [this] { ShowBoard("daily"); });
    f.Method("Retry", [this] { Retry(); });
    f.Method("LeaderboardPost", [this] { LeaderboardPost(); });
}

void Leaderboard::OpenLeaderboard() {
    const AccountServices* services = AccountServices::Of(GetEngine());
    if (services != nullptr && services->TakesRuns()) {
        ShowBoard("endless");
    } else {
        ShowLeaderboardUI();
    }
}

void Leaderboard::Retry() {
    // Empty both before a first tab is picked and after ShowLeaderboardUI; either way the game
    // service's board is loaded.
    if (shown_.empty()) {
        ShowLeaderboardUI();
    } else {
        ShowBoard(shown_);
    }
}

void Leaderboard::ShowBoard(const std::string& board) {
    // Set ahead of the early return below, so Retry asks for this board again even when it could
    // not be loaded. Retry passes shown_ itself as `board`, and assigning it to itself changes
    // nothing.
    shown_ = board;
    LeaderboardScreen* screen = GetEngine().FindObjectOfType<LeaderboardScreen>();
    if (screen != nullptr) {
        screen->SelectTab(board);
        screen->ShowLoading();
    }
    AccountServices* services = AccountServices::Of(GetEngine());
    if (services == nullptr || !services->TakesRuns()) {
        engine::Log::Warning("Verified board could not be loaded: " +
                             std::string(services == nullptr
                                             ? "the game's services are not running"
                                             : "the game plays offline (no server checks runs)"));
        if (screen != nullptr) {
            screen->ShowUnavailable();
        }
        return;
    }
    // Runs of this board still on the device, not yet sent.
    std::vector<std::int64_t> waiting;
    for (const services::OutboxEntry& entry : services->Outbox().Entries()) {
        const auto record = entry.payload.find("record");
        if (entry.kind == kRunUploadKind && record != entry.payload.end() && record->is_object()) {
            const std::string of = BoardOf(record->value("scene", std::string()),
                                           record->value("daily", std::string()));
            // Daily runs carry a longer board name that starts with "daily-", while the tab is
            // just "daily", so equality alone would miss them.
            if (of == board || (board == "daily" && of.starts_with("daily-"))) {
                waiting.push_back(record->value("score", std::int64_t{0}));
            }
        }
    }
    using Loaded = Result<services::VerifiedBoard>;
    // Captures copies: the handler outlives this call, and a reference to `board` could be shown_
    // itself, which would always match. `waiting` stays as the outbox was when the tab was picked.
    std::function<void(const Loaded&)> show = AccountServices::OnMain<Leaderboard, Loaded>(
        *this, [waiting, board](Leaderboard& self, const Loaded& loaded) {
            if (self.shown_ != board) {
                return;  // another tab was picked meanwhile
            }
            // Looked up again instead of capturing `screen`, since the scenes may have changed
            // while the request ran.
            auto* shown = self.GetEngine().FindObjectOfType<LeaderboardScreen>();
            if (!loaded.status.IsOk()) {
                engine::Log::Warning("Verified board could not be loaded: " +
                                     loaded.status.Error());
                if (shown != nullptr) {
                    shown->ShowUnavailable(loaded.status);
                }
                return;
            }
            if (shown != nullptr) {
                const AccountServices* services = AccountServices::Of(self.GetEngine());
                shown->ShowVerified(loaded.value, waiting,
                                    services != nullptr
                                        ? services->Refusals().Latest(loaded.value.board)
                                        : std::nullopt);
            }
        });
    std::shared_ptr<services::GameService> game = services->Game();
    if (const std::string account = services->LeaderboardOwner(); !account.empty()) {
        game->LoadVerifiedBoard(board, kShownEntries, show, account);
        return;
    }
    WithGamePlayer(game, [game, board, show](const services::Status& signedIn) {
        if (!signedIn.IsOk()) {
            // A failed sign-in goes through `show` with an empty board, so it gets the same tab
            // check, warning and screen message as a failed load.
            show(Loaded{signedIn, {}});
            return;
        }
        game->LoadVerifiedBoard(board, kShownEntries, show);
    });
}

void Leaderboard::ShowLeaderboardUI() {
    // Empty is the mark of this board: the handler below drops its answer once shown_ names a
    // verified board.
    shown_.clear();
    LeaderboardScreen* screen = GetEngine().FindObjectOfType<LeaderboardScreen>();
    if (screen != nullptr) {
        screen->SelectTab("");
        screen->ShowLoading();
    }
    AccountServices* services = AccountServices::Of(GetEngine());
    using Entries = Result<std::vector<LeaderboardEntry>>;
    std::function<void(const Entries&)> show = AccountServices::OnMain<Leaderboard, Entries>(
        *this, [](Leaderboard& self, const Entries& top) {
            if (!self.shown_.empty()) {
                return;  // a verified board's tab was picked meanwhile
            }
            auto* shown = self.GetEngine().FindObjectOfType<LeaderboardScreen>();
            if (!top.status.IsOk()) {
                engine::Log::Warning("Leaderboard could not be loaded: " + top.status.Error());
                if (shown != nullptr) {
                    shown->ShowUnavailable(top.status);
                }
                return;
            }
            if (shown != nullptr) {
                shown->ShowUnverified(top.value);
            }
        });
    // Only missing services stop this board; TakesRuns is not asked, so it also loads when no
    // server checks runs.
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
    // The lambda holds its own shared pointer to the game service, which keeps the service alive
    // until the sign-in has answered.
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
