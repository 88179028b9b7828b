// The platform services of one run of the game: the account service, the cloud database and the
// game service, built once on one transport, and the gate through which their completion
// handlers reach the main thread. The transport is the program's choice (app/grubtide: HTTP to
// the grubtide-server given by --backend, else the server's logic in-process on a SQLite file
// in the preference folder); the game never picks one itself.
//
// Threads: the services complete on their own worker threads. Handlers that touch components,
// labels or the game manager are posted through Engine::Dispatch with a Ref to their component
// (OnMain) and dropped when it is gone; handlers that only log or write records run regardless.
//
// Lifetime: the app creates one AccountServices in RunnerSetup::onEngineCreated, attaches the
// engine and hands it to the run (Engine::SetService); components reach it with Of(GetEngine()),
// never through a process-global. It detaches and shuts down before the engine is destroyed, so
// no handler ever reaches a dead engine. Main thread only, except MainThreadGate::Post.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "services/AccountService.h"
#include "services/CloudDatabase.h"
#include "services/GameService.h"
#include "services/Outbox.h"
#include "services/Transport.h"

namespace grubtide {

struct RunRecord;
class RunRefusals;

// Posts work to the engine's main thread while an engine is attached. Any thread.
class MainThreadGate {
public:
    void Attach(engine::Engine& engine);
    // After this returns no work reaches the engine; posts made afterwards are dropped.
    void Detach();
    // Queues `work` for the next frame. Returns false (and drops it) when no engine is attached.
    bool Post(std::function<void()> work);
    // How many works have been posted so far; tests wait on it.
    [[nodiscard]] std::uint64_t Posted() const { return posted_.load(); }

private:
    std::mutex mutex_;
    engine::Engine* engine_ = nullptr;
    std::atomic<std::uint64_t> posted_{0};
};

struct AccountServicesOptions {
    // Where every request goes; required.
    std::shared_ptr<services::Transport> transport;
    // The transport reaches a server that checks runs (one given by --backend): only then are
    // run records queued to be sent. The embedded offline backend has no verifier.
    bool sendsRuns = false;
    std::filesystem::path prefDir;  // device secret, game-service identity, the outbox
    std::string deviceId;           // Engine::DeviceId(): owns the record "users/<deviceId>"
    // The game-service player's name on leaderboards; empty: a generated "Player 1234".
    std::string playerName;
};

class AccountServices {
public:
    // Builds the services on options.transport. Throws std::runtime_error with a message naming
    // the file when the preference folder, the device secret or the game-service identity
    // cannot be used, std::invalid_argument when no transport is given.
    [[nodiscard]] static std::unique_ptr<AccountServices> Create(
        const AccountServicesOptions& options);
    ~AccountServices();
    AccountServices(const AccountServices&) = delete;
    AccountServices& operator=(const AccountServices&) = delete;

    // The services of the engine's run, or null when none were set up (the components then log
    // their failure lines). The app and tests hand them over with Engine::SetService.
    [[nodiscard]] static AccountServices* Of(const engine::Engine& engine) {
        return engine.GetService<AccountServices>();
    }

    [[nodiscard]] const std::shared_ptr<services::AccountService>& Accounts() const {
        return accounts_;
    }
    [[nodiscard]] const std::shared_ptr<services::CloudDatabase>& Database() const {
        return database_;
    }
    [[nodiscard]] const std::shared_ptr<services::GameService>& Game() const { return game_; }
    [[nodiscard]] const std::shared_ptr<MainThreadGate>& Gate() const { return gate_; }
    // The durable outbox of posts to the server, "<prefDir>/outbox.json". Main thread.
    [[nodiscard]] services::Outbox& Outbox() { return *outbox_; }

    // Queues a post of `score` to the game's leaderboard (game/accounts/ScorePosts.h), under
    // the signed-in e-mail account, else the game-service player; it is sent from the next
    // PumpOutbox on. When it cannot be queued, logs the failure line with a warning why.
    void PostScore(std::int64_t score);
    // Queues the upload of a run record to be verified by replay (game/replay/RunUploads.h),
    // owned as a score post is. Only services whose transport reaches a server that checks runs
    // send them (AccountServicesOptions::sendsRuns); otherwise the record is only logged as not
    // sent.
    void PostRun(const RunRecord& record);
    // Asks the server for the ticket of a run that begins now (`start`: its record so far), when
    // the game has one that checks runs; `onTicket` gets it on the main thread. Without one
    // (offline, refused) the run is played offline and its record says so by carrying none.
    void RequestRunTicket(const RunRecord& start, std::function<void(std::string)> onTicket);
    [[nodiscard]] bool TakesRuns() const { return takesRuns_; }
    // Runs the server would not take when they were sent, the latest per board. Main thread.
    [[nodiscard]] const RunRefusals& Refusals() const { return *runRefusals_; }
    // The uid that leaderboard calls speak for: the signed-in e-mail account, or "" for the
    // game-service player. Any thread.
    [[nodiscard]] std::string LeaderboardOwner() const;
    // Once a frame, on the main thread, with the run's unscaled time: hands finished posts to
    // their handlers and starts the next one that is due.
    void PumpOutbox(double nowSeconds);

    // How long quitting waits for the services' work in flight: with the cut-off that follows
    // (at once for a request waiting on an answer), quitting stays within 2 s.
    static constexpr std::chrono::milliseconds kQuitGrace{1500};

    // How long quitting lets the handlers of what it cut off run on the main thread, telling
    // why (they run at once: the cut-off ends every request).
    static constexpr std::chrono::milliseconds kCutOffReports{300};

    // Starts no more outbox posts, and lets the one in flight and the other operations finish
    // for up to `grace` in all; whatever is still going on then is cut off, and its handlers
    // run with a cancelled status that says why. Posts not sent stay in the outbox for the next
    // start. So quitting takes about `grace` at most, whatever the server does.
    // `runMainThreadWork` (the engine's Engine::RunDispatched, while the engine lives) runs
    // what completions post to the main thread while this waits, as a frame would: a request
    // of the last frame still finishes its work (a sign-up writes its record) and the ones cut
    // off report it, for up to kCutOffReports more. Without it (or once the gate is detached)
    // such posts are dropped. Call before the program ends, then detach the gate.
    void Shutdown(std::chrono::milliseconds grace = kQuitGrace,
                  const std::function<void()>& runMainThreadWork = {});

    // Waits until no operation of the three services is in flight any more: every completion
    // has run and whatever it posts to the main thread is queued for the next frame. False when
    // work is still going on after the timeout. The bot calls it between frames, so a run with
    // accounts replays exactly however long the services take. Main thread.
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds timeout) const;

    // Wraps `handler(T&, const R&)` so that it runs on the main thread, and only while `owner`
    // lives. The result is a completion handler for any service operation.
    template <class T, class R, class F>
    [[nodiscard]] static std::function<void(const R&)> OnMain(T& owner, F handler) {
        AccountServices* current = Of(owner.GetEngine());
        std::shared_ptr<MainThreadGate> gate = current != nullptr ? current->gate_ : nullptr;
        return [gate, ref = engine::Ref<T>(owner), handler = std::move(handler)](const R& result) {
            if (gate != nullptr) {
                (void)gate->Post([ref, handler, result] {
                    if (T* alive = ref.Get()) {
                        handler(*alive, result);
                    }
                });
            }
        };
    }

    // Wraps `handler(const R&)` so that it runs on the main thread whatever becomes of the
    // component that started the operation: for handlers that only log or write records. When
    // no engine is attached any more it runs where the operation completed.
    template <class R, class F>
    [[nodiscard]] static std::function<void(const R&)> OnMainAlways(const engine::Engine& engine,
                                                                    F handler) {
        AccountServices* current = Of(engine);
        std::shared_ptr<MainThreadGate> gate = current != nullptr ? current->gate_ : nullptr;
        return [gate, handler = std::move(handler)](const R& result) {
            if (gate == nullptr || !gate->Post([handler, result] { handler(result); })) {
                handler(result);
            }
        };
    }

private:
    AccountServices() = default;

    std::shared_ptr<MainThreadGate> gate_ = std::make_shared<MainThreadGate>();
    std::shared_ptr<services::Transport> transport_;
    std::shared_ptr<services::AccountService> accounts_;
    std::shared_ptr<services::CloudDatabase> database_;
    std::shared_ptr<services::GameService> game_;
    std::shared_ptr<services::Outbox> outbox_;
    std::shared_ptr<RunRefusals> runRefusals_;
    bool takesRuns_ = false;
    services::AccountService::Subscription wakeOutbox_ = 0;
    bool shutDown_ = false;
};

}  // namespace grubtide
