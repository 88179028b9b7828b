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

using SteadyClock = std::chrono::steady_clock;

struct Pipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int fds[2];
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
    r.reason = std::move(why);
    return r;
}

VerifierResult CutOff(std::string why) {
    VerifierResult r;
    r.kind = VerifierResult::Kind::kCutOff;
    r.reason = std::move(why);
    return r;
}

}  // namespace

VerifierResult RunVerifier(const VerifierOptions& options, const std::string& record,
                           const std::filesystem::path& scratch) {
    // Everything the child needs is made before fork: after it, in a threaded process, the
    // child may only make async-signal-safe calls until exec.
    std::vector<std::string> args = {
        options.program.string(), "--sandbox",    "--scratch",
        scratch.string(),         "--max-frames", std::to_string(options.maxFrames)};
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    std::vector<char*> argv;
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
    const auto cpu = static_cast<rlim_t>(options.cpuSeconds);
    const auto memory = static_cast<rlim_t>(options.memoryBytes);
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
        if (chdir(scratchText.c_str()) != 0) {
            _exit(126);
        }
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    setpgid(pid, pid);  // also from here, so the group exists before any kill below
    close(in.read);
    close(out.write);
    close(err.write);
    in.read = out.write = err.write = -1;
    fcntl(in.write, F_SETFL, O_NONBLOCK);

    const auto deadline = SteadyClock::now() + std::chrono::seconds(options.wallSeconds);
    std::size_t written = 0;
    std::string output;
    std::string errors;
    bool killed = false;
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
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed) {
        return CutOff("the replay took longer than " + std::to_string(options.wallSeconds) +
                      " s and was stopped");
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL) {
            return CutOff("the replay needed more than " + std::to_string(options.cpuSeconds) +
                          " s of processor time and was stopped");
        }
        return CutOff("the replay could not finish (signal " + std::to_string(sig) +
                      "): it ran out of memory or crashed");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        const std::string said = errors.substr(0, errors.find('\n'));
        return Failed("the verifier exited with " + std::to_string(code) +
                      (said.empty() ? std::string() : ": " + said));
    }
    const nlohmann::json verdict =
        nlohmann::json::parse(output.substr(0, output.find('\n')), nullptr, false);
    if (!verdict.is_object() || !verdict.contains("accepted") ||
        !verdict["accepted"].is_boolean()) {
        return Failed("the verifier printed no verdict");
    }
    VerifierResult result;
    result.kind = VerifierResult::Kind::kVerdict;
    result.accepted = verdict["accepted"].get<bool>();
    result.score = verdict.value("score", std::int64_t{0});
    result.reason = verdict.value("reason", std::string());
    return result;
}

std::optional<std::string> VerifierVersion(const std::filesystem::path& program,
                                           std::string* error) {
    // A short, fixed command line of our own: popen's shell sees no outside text.
    const std::string command = "'" + program.string() + "' --version 2>/dev/null";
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

VerifierPool::VerifierPool(Store& store, VerifierOptions options)
    : store_(store), options_(std::move(options)) {}

VerifierPool::~VerifierPool() {
    Stop();
}

void VerifierPool::Start() {
    std::error_code ec;
    std::filesystem::create_directories(options_.scratchRoot, ec);
    for (int i = 0; i < options_.workers; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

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
        ++wakes_;
    }
    wake_.notify_one();
}

void VerifierPool::Log(const std::string& line) const {
    WriteErrorLog(options_.errorLog, line);
}

void VerifierPool::Work() {
    // A lease well past the longest a verification may take: only a dead process outlives it.
    const std::int64_t leaseMs = 2000LL * options_.wallSeconds + 10'000;
    std::uint64_t seen = 0;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            seen = wakes_;
        }
        std::optional<RunRow> run;
        try {
            run = store_.ClaimRun(options_.clock(), leaseMs);
        } catch (const StoreError& e) {
            Log(std::string("verifier pool: store error: ") + e.what());
        }
        if (run) {
            Verify(*run);
            continue;
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(options_.pollMs),
                       [&] { return stopping_ || wakes_ != seen; });
    }
}

void VerifierPool::Verify(const RunRow& run) {
    try {
        if (run.attempts > options_.maxAttempts) {
            (void)store_.FinishRun(run.runId, false, 0,
                                   "the server could not check this run; send it again later",
                                   options_.clock());
            ++finished_;
            return;
        }
        VerifierResult result;
        std::string scratch = (options_.scratchRoot / "run-XXXXXX").string();
        if (mkdtemp(scratch.data()) == nullptr) {
            result = Failed("cannot make a scratch folder in " + options_.scratchRoot.string() +
                            ": " + std::strerror(errno));
        } else {
            result = RunVerifier(options_, run.record, scratch);
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        }
        if (result.kind == VerifierResult::Kind::kFailed) {
            Log("verifier pool: run " + run.runId + ": " + result.reason);
            store_.ReleaseRun(run.runId);
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(kFailurePauseMs),
                           [&] { return stopping_; });
            return;
        }
        const bool accepted = result.kind == VerifierResult::Kind::kVerdict && result.accepted;
        (void)store_.FinishRun(run.runId, accepted, accepted ? result.score : 0, result.reason,
                               options_.clock());
        ++finished_;
    } catch (const StoreError& e) {
        Log("verifier pool: run " + run.runId + ": store error: " + e.what());
    }
}

}  // namespace grubtide::server
