/*
 * Replays uploaded runs in a separate verifier process and records how each check ended. Start
 * launches worker threads; each claims a run from the store under a lease, and Verify gives it a
 * fresh scratch folder, has RunVerifier feed the record to a child process under limits, then
 * finishes the run or releases it for another attempt. The workers share stopping_ and wakes_,
 * guarded by mutex_ and announced through wake_. Stop must join the threads before the pool's
 * members go, which the destructor sees to.
 */
#include "VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "ErrorLog.h"

namespace grubtide::server {

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;   // a verdict is one short line
constexpr std::int64_t kFailurePauseMs = 2000;  // after a verifier that could not start
constexpr int kExitOutOfMemory = 3;             // grubtide-verify's: an allocation failed

using SteadyClock = std::chrono::steady_clock;

// An end that is closed or was never opened is -1, so Close may be repeated and RunVerifier can
// drop the ends one at a time.
struct Pipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int fds[2];
        // Close-on-exec from the start: several workers may fork at once, and a write end kept by
        // another worker's verifier would hold back the end of file that RunVerifier waits for.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read = fds[0];
        write = fds[1];
        return true;
    }
    void Close() {
        for (int* fd : {&read, &write}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }
};

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    (void)setrlimit(resource, &limit);
}

VerifierResult Failed(std::string why) {
    VerifierResult r;
    r.kind = VerifierResult::Kind::kFailed;
    r.cause = "failed";
    r.reason = std::move(why);
    return r;
}

VerifierResult Ended(VerifierResult::Kind kind, std::string cause, std::string why) {
    VerifierResult r;
    r.kind = kind;
    r.cause = std::move(cause);
    r.reason = std::move(why);
    return r;
}

// sigabbrev_np leaves out the prefix, so SIGSEGV comes as "SEGV"; for a number it does not know it
// gives null, and the number is shown.
std::string SignalName(int sig) {
    const char* name = sigabbrev_np(sig);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(sig);
}

// The words for the player when a run could not be checked, by how its checks ended.
std::string CouldNotCheck(const std::string& cause, int attempts) {
    const std::string times = std::to_string(attempts) + (attempts == 1 ? " time" : " times");
    if (cause == "crashed") {
        return "the server could not check this run: its verifier crashed " + times +
               "; send it again later";
    }
    if (cause == "killed") {
        return "the server could not check this run: its verifier was killed " + times +
               " (the server ran short of memory); send it again later";
    }
    if (cause == "out-of-memory") {
        return "the server could not check this run: its replay ran out of memory " + times;
    }
    return "the server could not check this run; send it again later";
}

}  // namespace

// With cpuMsPerGameMinute at 500, the rate per thousand frames is (500,000 + 3599) / 3600 = 139.
QueuePolicy PolicyOf(const VerifierOptions& options) {
    QueuePolicy policy;
    policy.budgetMsPerHour = 1000LL * options.cpuSecondsPerPlayerHour;
    policy.cpuMs = 1000LL * options.cpuSeconds;
    // Per thousand frames, from per minute (3600 frames), rounded up.
    policy.cpuMsPer1000Frames = (options.cpuMsPerGameMinute * 1000LL + 3599) / 3600;
    // Work sets quickLane by the same test for two workers, so the two must change together.
    policy.quickMaxFrames = options.workers >= 2 ? options.quickMaxFrames : 0;
    return policy;
}

// Rounded up to whole seconds, the unit of RLIMIT_CPU: 1001 ms becomes 2 s.
int CpuLimitSeconds(const VerifierOptions& options, std::int64_t frames) {
    return static_cast<int>((CpuLimitMs(PolicyOf(options), frames) + 999) / 1000);
}

// Never below wallSeconds. With cpuSeconds 20 and wallSeconds 30, a run allowed 50 s of processor
// time gets (50 * 30 + 19) / 20 = 75 s.
int WallLimitSeconds(const VerifierOptions& options, std::int64_t frames) {
    // As long as the processor limit, in the ratio of the two settings.
    const std::int64_t cpu = CpuLimitSeconds(options, frames);
    return static_cast<int>(std::max<std::int64_t>(
        options.wallSeconds,
        (cpu * options.wallSeconds + options.cpuSeconds - 1) / std::max(1, options.cpuSeconds)));
}

// Runs one check and blocks until the child has been reaped. The record goes in on stdin, the
// first line of stdout must be the JSON verdict, and the first line of stderr explains a failure.
// `scratch` must exist, and removing it is left to the caller.
VerifierResult RunVerifier(const VerifierOptions& options, const std::string& record,
                           std::int64_t frames, const std::filesystem::path& scratch) {
    // Everything the child needs is made before fork: after it, in a threaded process, the
    // child may only make async-signal-safe calls until exec.
    std::vector<std::string> args = {
        options.program.string(), "--sandbox",    "--scratch",
        scratch.string(),         "--max-frames", std::to_string(options.maxFrames)};
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here to the exec.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::string lang = "LANG=C";
    char* envp[] = {lang.data(), nullptr};
    const std::string scratchText = scratch.string();

    Pipe in;
    Pipe out;
    Pipe err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        in.Close();
        out.Close();
        err.Close();
        return Failed(std::string("cannot make pipes: ") + std::strerror(errno));
    }
    const int cpuSeconds = CpuLimitSeconds(options, frames);
    const int wallSeconds = WallLimitSeconds(options, frames);
    const auto cpu = static_cast<rlim_t>(cpuSeconds);
    const auto memory =
        options.memoryBytes > 0 ? static_cast<rlim_t>(options.memoryBytes) : RLIM_INFINITY;
    const pid_t pid = fork();
    if (pid < 0) {
        in.Close();
        out.Close();
        err.Close();
        return Failed(std::string("cannot start the verifier: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // The server blocks its stop signals and ignores SIGPIPE; the verifier starts clean.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // A process group of its own, numbered by its pid, lets kill(-pid) also reach processes
        // the verifier starts.
        setpgid(0, 0);
        dup2(in.read, STDIN_FILENO);
        dup2(out.write, STDOUT_FILENO);
        dup2(err.write, STDERR_FILENO);
        syscall(SYS_close_range, 3U, ~0U, 0U);
        // SIGXCPU at the soft limit, SIGKILL a second later if it is caught.
        SetLimit(RLIMIT_CPU, cpu, cpu + 1);
        SetLimit(RLIMIT_AS, memory, memory);
        SetLimit(RLIMIT_FSIZE, 16 << 20, 16 << 20);
        SetLimit(RLIMIT_NOFILE, 64, 64);
        SetLimit(RLIMIT_CORE, 0, 0);
        // _exit, not exit: the child must not run the server's exit handlers or flush its copied
        // stdio buffers. The parent turns 126 and 127 into a kFailed result.
        if (chdir(scratchText.c_str()) != 0) {
            _exit(126);
        }
        // argv[0] is taken as a path, without a PATH search and after the chdir, so a relative one
        // starts from the scratch folder.
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    setpgid(pid, pid);  // also from here, so the group exists before any kill below
    // If the parent kept the write ends of out and err, its own reads would never reach end of
    // file.
    close(in.read);
    close(out.write);
    close(err.write);
    in.read = out.write = err.write = -1;
    // With a blocking pipe, a large record could stall this thread while the verifier is itself
    // stalled on output nobody reads.
    fcntl(in.write, F_SETFL, O_NONBLOCK);

    const auto deadline = SteadyClock::now() + std::chrono::seconds(wallSeconds);
    std::size_t written = 0;
    std::string output;
    std::string errors;
    bool killed = false;
    // Ends when both output streams are at end of file; the record need not have been written in
    // full by then.
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        if (in.write >= 0) {
            fds[n++] = {in.write, POLLOUT, 0};
        }
        if (out.read >= 0) {
            fds[n++] = {out.read, POLLIN, 0};
        }
        if (err.read >= 0) {
            fds[n++] = {err.read, POLLIN, 0};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            kill(-pid, SIGKILL);
            killed = true;
            break;
        }
        // Waits at most a second before looking at the deadline again. After EINTR the revents are
        // still 0, as set above, so the pass below does nothing.
        if (poll(fds, n, static_cast<int>(std::min<std::int64_t>(left.count(), 1000))) < 0 &&
            errno != EINTR) {
            kill(-pid, SIGKILL);
            killed = true;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == in.write) {
                // Writes what the pipe will take and goes on from `written` next time. An empty
                // record closes stdin on the first pass.
                const ssize_t w = write(in.write, record.data() + written, record.size() - written);
                if (w > 0) {
                    written += static_cast<std::size_t>(w);
                }
                if (w < 0 && errno != EAGAIN) {
                    written = record.size();  // the verifier stopped reading: it has said why
                }
                if (written == record.size()) {
                    close(in.write);
                    in.write = -1;
                }
                continue;
            }
            std::string& into = fds[i].fd == out.read ? output : errors;
            int& fd = fds[i].fd == out.read ? out.read : err.read;
            char buffer[4096];
            const ssize_t r = read(fd, buffer, sizeof buffer);
            if (r > 0) {
                // Tested before the append, so a stream may pass the limit by less than one
                // buffer. Later bytes are read and dropped, which keeps the verifier from blocking
                // on a full pipe.
                if (into.size() < kMaxOutput) {
                    into.append(buffer, static_cast<std::size_t>(r));
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fd);
                fd = -1;
            }
        }
    }
    in.Close();
    out.Close();
    err.Close();
    int status = 0;
    rusage usage{};
    // Reaps the child and collects its processor time, which the test for the hard limit below
    // needs.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::int64_t cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
                               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    // Words every ending but a verdict. Exit code 0 also reaches the last Ended here, so an exit
    // with 0 but no proper verdict line stays kFailed.
    VerifierResult result = [&] {
        using Kind = VerifierResult::Kind;
        if (killed) {
            return Ended(Kind::kCutOff, "time-limit",
                         "the replay took longer than " + std::to_string(wallSeconds) +
                             " s and was stopped");
        }
        if (WIFSIGNALED(status)) {
            // With a limit of 20 s, a SIGKILL after 20,000 ms of processor time is a cut-off and
            // final; after 3,000 ms it is "killed", which Verify may retry.
            const int sig = WTERMSIG(status);
            // SIGXCPU at the soft limit; SIGKILL at the hard one a second later, if caught.
            // Any other SIGKILL is not ours: the kernel's out-of-memory killer, an operator.
            if (sig == SIGXCPU || (sig == SIGKILL && cpuMs >= 1000LL * cpuSeconds)) {
                return Ended(Kind::kCutOff, "processor-limit",
                             "the replay needed more than " + std::to_string(cpuSeconds) +
                                 " s of processor time and was stopped");
            }
            if (sig == SIGKILL) {
                return Ended(Kind::kCrashed, "killed",
                             "the verifier was killed (SIGKILL) after " + std::to_string(cpuMs) +
                                 " ms of processor time");
            }
            return Ended(Kind::kCrashed, "crashed",
                         "the verifier crashed (" + SignalName(sig) + ")");
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string said = errors.substr(0, errors.find('\n'));
        if (code == kExitOutOfMemory) {
            return Ended(Kind::kCrashed, "out-of-memory",
                         "the replay ran out of memory" + (said.empty() ? "" : ": " + said));
        }
        return Ended(Kind::kFailed, "failed",
                     "the verifier exited with " + std::to_string(code) +
                         (said.empty() ? std::string() : ": " + said));
    }();
    result.cpuMs = cpuMs;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (killed || !WIFEXITED(status) || code != 0) {
        return result;
    }
    // With exceptions turned off, text that does not parse gives a discarded value, which fails
    // is_object below.
    const nlohmann::json verdict =
        nlohmann::json::parse(output.substr(0, output.find('\n')), nullptr, false);
    // contains must come before operator[], which on a const value may not be given a missing key.
    if (!verdict.is_object() || !verdict.contains("accepted") ||
        !verdict["accepted"].is_boolean()) {
        result.reason = "the verifier printed no verdict";
        return result;  // kFailed
    }
    // A refusal is a verdict too: the check itself worked, so Verify does not retry it.
    result.kind = VerifierResult::Kind::kVerdict;
    result.accepted = verdict["accepted"].get<bool>();
    result.score = verdict.value("score", std::int64_t{0});
    result.reason = verdict.value("reason", std::string());
    result.cause = result.accepted ? "" : "replay";
    return result;
}

// Returns what follows the program's name on the first line printed: "grubtide-verify X" gives
// "X". A nonzero exit status, another form of line or nothing after the name gives nullopt with
// *error set.
std::optional<std::string> VerifierVersion(const std::filesystem::path& program,
                                           std::string* error) {
    // A short, fixed command line of our own: popen's shell sees no outside text.
    const std::string command = "'" + program.string() + "' --version 2>/dev/null";
    // Within single quotes the shell takes everything literally up to the next single quote, so a
    // path holding one would end the quoting early. This test must stay ahead of popen.
    if (program.string().find('\'') != std::string::npos) {
        *error = "the verifier's path holds a quote";
        return std::nullopt;
    }
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *error = std::string("cannot run ") + program.string();
        return std::nullopt;
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const std::string prefix = "grubtide-verify ";
    if (status != 0 || !text.starts_with(prefix) || text.size() == prefix.size()) {
        *error = program.string() + " is not a working grubtide-verify";
        return std::nullopt;
    }
    return text.substr(prefix.size());
}

// Tries the whole path with a real child. Any verdict, even a refusal of the empty record, shows
// that the program starts and answers, and gives an empty text.
std::string VerifierProblem(const VerifierOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.scratchRoot, ec);
    std::string scratch = (options.scratchRoot / "check-XXXXXX").string();
    // mkdtemp replaces the X's in place, so scratch then holds the folder's real name.
    if (mkdtemp(scratch.data()) == nullptr) {
        return "cannot make a scratch folder in " + options.scratchRoot.string() + ": " +
               std::strerror(errno);
    }
    const VerifierResult result = RunVerifier(options, "{}", 1, scratch);
    std::filesystem::remove_all(scratch, ec);
    return result.kind == VerifierResult::Kind::kVerdict ? std::string() : result.reason;
}

VerifierPool::VerifierPool(Store& store, VerifierOptions options)
    : store_(store), options_(std::move(options)) {}

VerifierPool::~VerifierPool() {
    Stop();
}

// A failure to create the root is not reported here; it shows when mkdtemp fails in Verify, which
// makes that check kFailed.
void VerifierPool::Start() {
    std::error_code ec;
    std::filesystem::create_directories(options_.scratchRoot, ec);
    for (int i = 0; i < options_.workers; ++i) {
        threads_.emplace_back([this, i] { Work(i); });
    }
}

// A check in progress is not interrupted, so this can take as long as RunVerifier does. The joins
// happen without mutex_, which the workers need in order to see stopping_. Clearing threads_ lets
// the destructor call Stop again after the owner has.
void VerifierPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
}

void VerifierPool::Wake() {
    {
        std::lock_guard lock(mutex_);
        // A counter, not a flag: each worker compares it with its own `seen`, so one worker waking
        // does not use up the signal for the others.
        ++wakes_;
    }
    // All: the quick lane may be the one that can take it.
    wake_.notify_all();
}

void VerifierPool::Log(const std::string& line) const {
    WriteErrorLog(options_.errorLog, line);
}

// Claims and verifies until stopping_ is set. The lease is twice the wall limit at maxFrames plus
// ten seconds: a limit of 75 s gives 160,000 ms.
void VerifierPool::Work(int worker) {
    // A lease well past the longest a verification may take: only a dead process outlives it.
    const std::int64_t leaseMs = 2000LL * WallLimitSeconds(options_, options_.maxFrames) + 10'000;
    RunClaim claim;
    claim.leaseMs = leaseMs;
    claim.policy = PolicyOf(options_);
    // The first of two or more workers keeps to ordinary games, so a long replay never holds
    // up every worker.
    claim.quickLane = worker == 0 && options_.workers >= 2;
    claim.verifierId = VerifierName() + "/" + std::to_string(worker);
    std::uint64_t seen = 0;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            // Read before the claim: a Wake that comes while ClaimRun finds nothing changes
            // wakes_, so the wait below returns at once instead of missing it.
            seen = wakes_;
        }
        std::optional<RunRow> run;
        try {
            claim.nowMs = options_.clock();
            run = store_.ClaimRun(claim);
        } catch (const StoreError& e) {
            // run stays empty, so after a store error the worker waits for a Wake or pollMs rather
            // than trying again in a tight loop.
            Log(std::string("verifier pool: store error: ") + e.what());
        }
        if (run) {
            Verify(*run, claim.verifierId);
            continue;
        }
        std::unique_lock lock(mutex_);
        // The timeout also finds runs that become claimable without a Wake, such as those released
        // with a pause.
        wake_.wait_for(lock, std::chrono::milliseconds(options_.pollMs),
                       [&] { return stopping_ || wakes_ != seen; });
    }
}

std::string VerifierPool::VerifierName() const {
    if (!options_.name.empty()) {
        return options_.name;
    }
    // The last byte is held back, so the name ends in a zero even if it was cut.
    char host[256] = {};
    (void)gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(getpid());
}

namespace {

// How a check ended, as the metrics count it.
const char* OutcomeOf(const VerifierResult& result) {
    switch (result.kind) {
        case VerifierResult::Kind::kVerdict:
            return result.accepted ? "accepted" : "refused";
        case VerifierResult::Kind::kCutOff:
            return "cut-off";
        case VerifierResult::Kind::kCrashed:
            return "crashed";
        case VerifierResult::Kind::kFailed:
            return "failed";
    }
    return "failed";
}

}  // namespace

// Takes one claimed run to its next state: finished for good after a verdict, a cut-off or the
// last attempt, or released for a later attempt after a crash or failure.
void VerifierPool::Verify(const RunRow& run, const std::string& verifierId) {
    if (options_.metrics != nullptr) {
        options_.metrics->RunClaimed(static_cast<double>(options_.clock() - run.uploadedMs) / 1000);
    }
    try {
        // With maxAttempts 3, a run claimed for the fourth time is not replayed again but finished
        // with the cause it already carries.
        if (run.attempts > options_.maxAttempts) {
            // Claimed again after its verifiers' leases ran out, each time: they died with it.
            RunEnding gaveUp;
            gaveUp.cause = run.cause.empty() ? "failed" : run.cause;
            gaveUp.reason = CouldNotCheck(gaveUp.cause, options_.maxAttempts);
            (void)store_.FinishRun(run.runId, gaveUp, options_.clock());
            ++finished_;
            return;
        }
        VerifierResult result;
        std::string scratch = (options_.scratchRoot / "run-XXXXXX").string();
        if (mkdtemp(scratch.data()) == nullptr) {
            result = Failed("cannot make a scratch folder in " + options_.scratchRoot.string() +
                            ": " + std::strerror(errno));
        } else {
            result = RunVerifier(options_, run.record, run.frames, scratch);
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        }
        if (options_.metrics != nullptr) {
            // Counts checks, not runs: a run tried three times adds three.
            options_.metrics->RunChecked(OutcomeOf(result),
                                         static_cast<double>(result.cpuMs) / 1000);
        }
        RunEnding ending;
        // A cut-off is stored as not accepted and, like a verdict, is not retried.
        ending.accepted = result.kind == VerifierResult::Kind::kVerdict && result.accepted;
        ending.score = result.score;
        ending.reason = result.reason;
        ending.cause = result.cause;
        ending.cpuMs = result.cpuMs;
        const bool retry = result.kind == VerifierResult::Kind::kCrashed ||
                           result.kind == VerifierResult::Kind::kFailed;
        if (retry) {
            Log("verifier pool: run " + run.runId + " (attempt " + std::to_string(run.attempts) +
                " on " + verifierId + "): " + result.reason);
        }
        // With maxAttempts 3, attempts 1 and 2 release the run, to be claimed again after
        // retryPauseMs; attempt 3 falls through to FinishRun.
        if (retry && run.attempts < options_.maxAttempts) {
            const std::int64_t now = options_.clock();
            store_.ReleaseRun(run.runId, ending, verifierId, now + options_.retryPauseMs, now);
            if (result.kind == VerifierResult::Kind::kFailed) {
                // A verifier that cannot run at all will not run the next one either at once.
                std::unique_lock lock(mutex_);
                // Only Stop cuts this pause short; a Wake does not, since the predicate looks at
                // stopping_ alone.
                wake_.wait_for(lock, std::chrono::milliseconds(kFailurePauseMs),
                               [&] { return stopping_; });
            }
            return;
        }
        if (retry) {
            // The exact reason is in the log line above; the stored ending gets the words for the
            // player.
            ending.reason = CouldNotCheck(ending.cause, static_cast<int>(run.attempts));
        }
        (void)store_.FinishRun(run.runId, ending, options_.clock());
        ++finished_;
    } catch (const StoreError& e) {
        // Caught here so that the worker goes on to the next run: an exception that left the
        // thread's function would end the whole process.
        Log("verifier pool: run " + run.runId + ": store error: " + e.what());
    }
}

}  // namespace grubtide::server
