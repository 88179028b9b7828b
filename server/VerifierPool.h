// The verifier pool: a few worker threads that take waiting runs from the store, one at a time
// each, and replay each in a verifier process of its own (app/grubtide-verify), so the server
// itself never runs game code. A verifier gets the record on its standard input and prints its
// verdict; it runs in a new process group with limits on processor time, memory, file size and
// open files, in a scratch folder of its own, and is killed at a wall-clock limit. It enters
// its sandbox itself (app/grubtide-verify/Sandbox.h): it reads only the content and the
// scratch folder, writes only the latter, and makes only the system calls a replay needs. A run it cannot finish
// within the limits is refused with the reason; a verifier that cannot start leaves the run to
// wait for another try (three at most).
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
#include "Store.h"

namespace grubtide::server {

struct VerifierOptions {
    std::filesystem::path program;       // grubtide-verify
    std::vector<std::string> extraArgs;  // passed on (a --content folder, say)
    std::filesystem::path scratchRoot;   // each verification gets a fresh folder below it
    int workers = 2;                     // verifier processes at once
    int cpuSeconds = 10;                 // processor time of one replay
    int wallSeconds = 30;                // real time of one replay, whatever the machine's load
    std::int64_t memoryBytes = 1024LL * 1024 * 1024;  // address space
    std::int64_t maxFrames = 432'000;
    int maxAttempts = 3;
    std::int64_t pollMs = 1000;  // how often an idle worker looks for runs of other processes
    Clock clock = SystemClock();
    std::FILE* errorLog = stderr;
};

// How one verifier process ended.
struct VerifierResult {
    enum class Kind { kVerdict, kCutOff, kFailed };
    Kind kind = Kind::kFailed;
    bool accepted = false;
    std::int64_t score = 0;
    std::string reason;  // kVerdict refused, kCutOff: for the player; kFailed: for the log
};

// Runs the verifier once on `record` with the options' limits. Any thread.
[[nodiscard]] VerifierResult RunVerifier(const VerifierOptions& options, const std::string& record,
                                         const std::filesystem::path& scratch);

// The verifier's build ("0.1.0 (git ...)") from its --version line, or nullopt with *error.
[[nodiscard]] std::optional<std::string> VerifierVersion(const std::filesystem::path& program,
                                                         std::string* error);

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
    void Work();
    void Verify(const RunRow& run);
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
