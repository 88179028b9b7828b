/*
 * Builds the services of one run on a shared transport, feeds score and run posts into a durable
 * outbox, and winds everything down within a time limit. Service completions come in on worker
 * threads and cross to the main thread through the gate, whose running count also tells Shutdown
 * whether new work has arrived. Posting only queues: the sending is driven by PumpOutbox, once a
 * frame, until shutDown_ is set. Create wires the parts in order of dependence, and Shutdown
 * closes the outbox first and the account service last.
 */
#include "game/accounts/AccountServices.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "game/accounts/ScorePosts.h"
#include "game/replay/RunRecord.h"
#include "game/replay/RunRefusals.h"
#include "game/replay/RunUploads.h"
#include "services/DeviceSession.h"

namespace grubtide {

void MainThreadGate::Attach(engine::Engine& engine) {
    std::lock_guard lock(mutex_);
    engine_ = &engine;
}

void MainThreadGate::Detach() {
    std::lock_guard lock(mutex_);
    engine_ = nullptr;
}

bool MainThreadGate::Post(std::function<void()> work) {
    // Held across the Dispatch call, so Detach cannot return while a post sits between the null
    // check and the engine.
    std::lock_guard lock(mutex_);
    if (engine_ == nullptr) {
        return false;
    }
    // Counted under the lock, after the work is queued: a test that sees the count grow can run
    // a frame and know the work ran in it.
    engine_->Dispatch(std::move(work));
    ++posted_;
    return true;
}

std::unique_ptr<AccountServices> AccountServices::Create(const AccountServicesOptions& options) {
    std::error_code ec;
    // An existing folder is no error. This has to come first, since the device secret, the
    // identity and the outbox are all kept in it.
    std::filesystem::create_directories(options.prefDir, ec);
    if (ec) {
        throw std::runtime_error("cannot create the preference folder \"" +
                                 options.prefDir.string() + "\": " + ec.message());
    }
    if (options.transport == nullptr) {
        throw std::invalid_argument("the game's services need a transport");
    }
    const std::shared_ptr<services::Transport>& transport = options.transport;

    std::unique_ptr<AccountServices> s(new AccountServices());
    s->transport_ = transport;
    // Created before the database and the game service, which both take it as an argument.
    s->accounts_ = services::AccountService::Create(transport);
    auto device = std::make_shared<services::DeviceSession>(
        transport, options.deviceId,
        services::DeviceSession::LoadOrCreateSecret(options.prefDir / "device.secret"));
    s->database_ = services::CloudDatabase::Create(transport, {s->accounts_, device});
    s->game_ = services::GameService::Create(
        transport, services::GameService::LoadOrCreateIdentity(options.prefDir, options.playerName),
        s->accounts_);

    std::string problem;
    // A problem with the outbox file is logged and the start goes on, unlike a missing folder or
    // transport, which throw.
    s->outbox_ = services::Outbox::Open(options.prefDir / "outbox.json", &problem);
    if (!problem.empty()) {
        engine::Log::Warning(problem);
    }
    s->outbox_->OnTrouble([](const std::string& trouble) { engine::Log::Warning(trouble); });
    s->outbox_->Register(kScorePostKind, ScorePostKind(s->game_, s->accounts_));
    // One object with two holders: the upload kind gets it here, and Refusals() reads it.
    s->runRefusals_ = std::make_shared<RunRefusals>(options.prefDir);
    s->outbox_->Register(kRunUploadKind, RunUploadKind(s->game_, s->accounts_, s->runRefusals_));
    s->takesRuns_ = options.sendsRuns;
    // A sign-in may be what a held post waits for.
    s->wakeOutbox_ =
        s->accounts_->SubscribeStateChanged([outbox = std::weak_ptr<services::Outbox>(s->outbox_)] {
            if (const auto alive = outbox.lock()) {
                alive->Wake();
            }
        });
    return s;
}

void AccountServices::PostScore(std::int64_t score) {
    std::string error;
    // The owner is read when the post is queued, not when it is sent, so a sign-in in between does
    // not change whose score it is.
    if (!outbox_->Push(kScorePostKind, ScoreOwner(*accounts_), ScorePostPayload(score), &error)) {
        engine::Log::Info("Score failed to add Leaderboard");
        engine::Log::Warning("Score post could not be queued: " + error);
    }
}

void AccountServices::PostRun(const RunRecord& record) {
    // Nothing is stored in this case, so the run is not sent by a later start either.
    if (!takesRuns_) {
        engine::Log::Info("Run not sent for verification: the game plays offline");
        return;
    }
    std::string error;
    if (!outbox_->Push(kRunUploadKind, ScoreOwner(*accounts_), RunUploadPayload(record), &error)) {
        engine::Log::Warning("Run upload could not be queued: " + error);
    }
}

void AccountServices::RequestRunTicket(const RunRecord& start,
                                       std::function<void(std::string)> onTicket) {
    if (!takesRuns_) {
        return;
    }
    using Got = services::Result<std::string>;
    // Callers must not wait for `onTicket`: it is not called on a refusal, on an empty ticket, or
    // when the gate has no engine and drops the post.
    auto done = [gate = gate_, onTicket = std::move(onTicket)](const Got& got) {
        (void)gate->Post([onTicket, got] {
            if (got.status.IsOk() && !got.value.empty()) {
                onTicket(got.value);
            } else {
                engine::Log::Info("Run begun without a ticket (it counts as played offline): " +
                                  got.status.Error());
            }
        });
    };
    nlohmann::ordered_json body = nlohmann::ordered_json::parse(start.ToJson());
    // With an e-mail account the request names it. Without one, a game-service player is needed
    // first, and a failure to get one is passed to `done` as if the request itself had failed.
    if (const std::string account = ScoreOwner(*accounts_); !account.empty()) {
        game_->RequestRunTicket(std::move(body), done, account);
        return;
    }
    WithGamePlayer(game_, [game = game_, body = std::move(body), done](const services::Status& in) {
        if (!in.IsOk()) {
            done(Got{in, {}});
            return;
        }
        game->RequestRunTicket(body, done);
    });
}

std::string AccountServices::LeaderboardOwner() const {
    return ScoreOwner(*accounts_);
}

void AccountServices::PumpOutbox(double nowSeconds) {
    // The outbox is closed once Shutdown has begun, so later frames leave it alone.
    if (!shutDown_) {
        outbox_->Pump(nowSeconds);
    }
}

AccountServices::~AccountServices() {
    // Returns at once after an explicit Shutdown. Otherwise it waits here for up to kQuitGrace,
    // with posts to the main thread left unrun.
    Shutdown();
}

bool AccountServices::WaitIdle(std::chrono::milliseconds timeout) const {
    using std::chrono::milliseconds;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // One service's work may start another's (the database asks the accounts for a token), so
    // the wait ends only after a pass that found all three idle without waiting.
    bool waited = true;
    bool ok = true;
    const auto settle = [&](const auto& service) {
        if (ok && !service->WaitIdle(milliseconds(0))) {
            waited = true;
            // All passes share one deadline: of a 100 ms timeout, 70 ms spent on the game service
            // leave 30 ms for the database. A negative rest is raised to zero.
            const auto left = std::chrono::duration_cast<milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ok = service->WaitIdle(std::max(left, milliseconds(0)));
        }
    };
    while (ok && waited) {
        waited = false;
        settle(game_);
        settle(database_);
        settle(accounts_);
    }
    return ok;
}

void AccountServices::Shutdown(std::chrono::milliseconds grace,
                               const std::function<void()>& runMainThreadWork) {
    using std::chrono::milliseconds;
    if (shutDown_) {
        return;
    }
    // Set before any waiting, so that main-thread work run below cannot pump the outbox or enter
    // Shutdown again.
    shutDown_ = true;
    const auto left = [](std::chrono::steady_clock::time_point until) {
        return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(
                                             until - std::chrono::steady_clock::now()));
    };
    // Until nothing is in flight and nothing new is posted, or `until`: in short slices, with
    // the main thread's share of the work run between them.
    const auto settle = [&](std::chrono::steady_clock::time_point until) {
        for (;;) {
            // Read before the main-thread work runs, so that work posted by it counts as new. If
            // the count is 7 here and a handler starts something that posts once more, 8 differs
            // from 7 and the loop takes another turn.
            const std::uint64_t posted = gate_->Posted();
            if (runMainThreadWork) {
                runMainThreadWork();
            }
            if (outbox_->Settle(milliseconds(0)) && WaitIdle(milliseconds(0)) &&
                gate_->Posted() == posted) {
                return true;
            }
            if (left(until) == milliseconds(0)) {
                return false;
            }
            // Without main-thread work there is nothing to interleave, so the whole rest of the
            // time is one slice.
            const milliseconds slice = runMainThreadWork ? milliseconds(10) : left(until);
            // An unsettled outbox has used up the slice, so the next turn of main-thread work
            // comes before any wait on the services.
            if (!outbox_->Settle(std::min(slice, left(until)))) {
                continue;
            }
            (void)WaitIdle(std::min(slice, left(until)));
        }
    };
    // Closed before the wait, or the outbox could keep starting posts and never settle.
    outbox_->Close();
    // With the defaults the two waits add up to at most about 1500 + 300 = 1800 ms.
    if (!settle(std::chrono::steady_clock::now() + grace)) {
        engine::Log::Warning("Quitting: the services were still waiting for the server after " +
                             std::to_string(grace.count()) + " ms; the rest is cut off");
    }
    // Whatever still runs ends now, each handler told why, and says so.
    transport_->CutOff();
    if (runMainThreadWork) {
        (void)settle(std::chrono::steady_clock::now() + kCutOffReports);
    }
    // The game service and the database may still hold work that uses the account session.
    game_->Shutdown();
    database_->Shutdown();
    accounts_->Unsubscribe(wakeOutbox_);
    accounts_->Shutdown();
    // The post that was cut off says so; it stays in the outbox file.
    (void)outbox_->Settle(std::chrono::milliseconds(0));
}

}  // namespace grubtide
