// The verifier pool: a few worker threads that take waiting runs from the store, one at a time
// each, and replay each in a verifier process of its own (app/grubtide-verify), so the server
// itself never runs game code. A verifier gets the record on its standard input and prints its
// verdict; it runs in a new process group with limits on processor time (scaled with the
// record's frames), memory, file size and open files, in a scratch folder of its own, and is
// killed at a wall-clock limit. It enters its sandbox itself (app/grubtide-verify/Sandbox.h):
// it reads only the content and the scratch folder, writes only the latter, and makes only the
// system calls a replay needs.
//
// How a check ends decides what becomes of the run: a verdict, or a replay cut off at its
// processor or time limit, finishes it (refused, with the reason); a verifier that crashed, was
// killed by a signal not ours (an out-of-memory kill), ran out of memory or could not run puts
// it back for another verifier, a few times, and then refuses it saying which it was. The run's
// state says how its last check ended.
//
// Which run a worker takes next is the queue's (server/RunQueue.h): each player's runs in a line
// of their own, the lines taken in turn, each player's processor time budgeted per hour; with
// two or more workers the first is the quick lane, which takes only ordinary-length games.
//
// Runs are claimed through the store with a lease, so several server processes on one database
// share the work and a run whose process died is taken up again once its lease runs out.
// Thread-safe; Stop (or the destructor) waits for the verifications in progress.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Metrics.h"
#include "RunQueue.h"
#include "Store.h"

namespace grubtide::server {

struct VerifierOptions {
    std::filesystem::path program;       // grubtide-verify
    std::vector<std::string> extraArgs;  // passed on (a --content folder, say)
    std::filesystem::path scratchRoot;   // each verification gets a fresh folder below it
    int workers = 2;                     // verifier processes at once
    // Processor time of one replay: cpuSeconds for any record (loading, a short game) plus
    // cpuMsPerGameMinute for each minute (3600 frames) of it. Measured: 0.07 to 0.46 s a game
    // minute, the more the fuller the box; twice the most, so every game the real game can
    // produce verifies.
    int cpuSeconds = 10;
    int cpuMsPerGameMinute = 900;
    // Real time of one replay, whatever the machine's load: wallSeconds for a record of any
    // length, scaled as the processor limit is.
    int wallSeconds = 30;
    std::int64_t memoryBytes = 1024LL * 1024 * 1024;  // address space; 0: no limit
    std::int64_t maxFrames = 432'000;
    int maxAttempts = 3;  // checks of one run that end without a verdict before it is refused
    // A player's verification processor time per hour (0: no budget).
    int cpuSecondsPerPlayerHour = 120;
    // The quick lane's longest game, in frames (30 minutes).
    std::int64_t quickMaxFrames = 108'000;
    std::int64_t pollMs = 1000;        // how often an idle worker looks for runs of other processes
    std::int64_t retryPauseMs = 2000;  // before the same verifier tries a run it could not check
    std::string name;                  // names this pool's verifiers (default: host and process)
    Clock clock = SystemClock();
    std::FILE* errorLog = stderr;
    // Where claims' waits and checks' processor time are counted; null: nowhere. Must outlive
    // the pool.
    Metrics* metrics = nullptr;
};

// The queue's policy for these options (limits, budget, quick lane).
[[nodiscard]] QueuePolicy PolicyOf(const VerifierOptions& options);
// The limits of one replay of `frames` frames, in seconds.
[[nodiscard]] int CpuLimitSeconds(const VerifierOptions& options, std::int64_t frames);
[[nodiscard]] int WallLimitSeconds(const VerifierOptions& options, std::int64_t frames);

// How one verifier process ended.
struct VerifierResult {
    enum class Kind {
        kVerdict,  // accepted or refused by the replay
        kCutOff,   // stopped at its processor or time limit: the record's doing
        kCrashed,  // a signal not ours, or out of memory: worth another verifier
        kFailed    // could not run (no process, no sandbox, no verdict printed)
    };
    Kind kind = Kind::kFailed;
    bool accepted = false;
    std::int64_t score = 0;
    std::string reason;  // for the player (kFailed: also for the log)
    std::string cause;   // as RunEnding::cause
    std::int64_t cpuMs = 0;
};

// Runs the verifier once on `record` of `frames` frames with the options' limits. Any thread.
[[nodiscard]] VerifierResult RunVerifier(const VerifierOptions& options, const std::string& record,
                                         std::int64_t frames, const std::filesystem::path& scratch);

// The verifier's build ("0.1.0 (git ...)") from its --version line, or nullopt with *error.
[[nodiscard]] std::optional<std::string> VerifierVersion(const std::filesystem::path& program,
                                                         std::string* error);

// Runs the verifier as the pool would on a record that is no record: empty when it entered its
// sandbox and gave a verdict, else why not (a kernel without Landlock, a missing content
// folder), for the server to say at its start rather than at every run.
[[nodiscard]] std::string VerifierProblem(const VerifierOptions& options);

class VerifierPool {
public:
    VerifierPool(Store& store, VerifierOptions options);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    void Start();
    // Lets the verifications in progress end, then stops the workers.
    void Stop();
    // A run was uploaded: an idle worker looks at once. Any thread.
    void Wake();

    // Runs finished by this pool so far (tests and benchmarks).
    [[nodiscard]] std::int64_t Finished() const { return finished_.load(); }

private:
    void Work(int worker);
    void Verify(const RunRow& run, const std::string& verifierId);
    [[nodiscard]] std::string VerifierName() const;
    void Log(const std::string& line) const;

    Store& store_;
    const VerifierOptions options_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t wakes_ = 0;
    bool stopping_ = false;
    std::atomic<std::int64_t> finished_{0};
};

}  // namespace grubtide::server
