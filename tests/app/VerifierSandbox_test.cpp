// The verifier's sandbox, entered in a child process as grubtide-verify enters it before a
// replay. Each escape a replayed record could try runs in a sandboxed child of its own and must
// be stopped; what the replay needs (reading the content, writing its scratch folder, a thread)
// must still work.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Sandbox.h"
#include "base/TempDir.h"

namespace {

namespace fs = std::filesystem;

// What a probe saw, as the sandboxed child's exit code.
enum Outcome : int { kHeld = 0, kEscaped = 1, kNoSandbox = 2 };

struct Folders {
    fs::path content;  // the replay reads it
    fs::path scratch;  // the replay writes it
    fs::path server;   // the server's key file and database: out of reach
    std::uint16_t port = 0;
};

bool CanRead(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char c = 0;
    const bool read = ::read(fd, &c, 1) == 1;
    close(fd);
    return read;
}

// Creates the file with one byte in it.
bool CanCreate(const fs::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, "x", 1) == 1;
    close(fd);
    return written;
}

bool CanOpenSocket(int family) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// A socket made and connected through io_uring, past any filter on socket() and connect():
// true when it reached the listener on loopback.
bool ConnectThroughIoUring(std::uint16_t port) {
    io_uring_params params{};
    const int ring = static_cast<int>(syscall(__NR_io_uring_setup, 4, &params));
    if (ring < 0) {
        return false;
    }
    const std::size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(__u32);
    const std::size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const std::size_t ringBytes = std::max(sqBytes, cqBytes);
    auto* sq = static_cast<char*>(mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE,
                                       MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQ_RING));
    auto* sqes = static_cast<io_uring_sqe*>(mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe),
                                                 PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                                                 ring, IORING_OFF_SQES));
    if (sq == MAP_FAILED || sqes == MAP_FAILED) {
        return false;
    }
    char* cq = sq;  // one mapping for both rings (IORING_FEAT_SINGLE_MMAP, every kernel since 5.4)
    const auto submitAndWait = [&](const io_uring_sqe& sqe) -> int {
        auto* tail = reinterpret_cast<std::atomic<__u32>*>(sq + params.sq_off.tail);
        const __u32 mask = *reinterpret_cast<__u32*>(sq + params.sq_off.ring_mask);
        const __u32 at = tail->load() & mask;
        sqes[at] = sqe;
        reinterpret_cast<__u32*>(sq + params.sq_off.array)[at] = at;
        tail->store(tail->load() + 1);
        if (syscall(__NR_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0) {
            return -errno;
        }
        auto* head = reinterpret_cast<std::atomic<__u32>*>(cq + params.cq_off.head);
        const __u32 cqMask = *reinterpret_cast<__u32*>(cq + params.cq_off.ring_mask);
        const auto* cqes = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
        const int res = cqes[head->load() & cqMask].res;
        head->store(head->load() + 1);
        return res;
    };
    io_uring_sqe make{};
    make.opcode = IORING_OP_SOCKET;
    make.fd = AF_INET;
    make.off = SOCK_STREAM;
    const int fd = submitAndWait(make);
    if (fd < 0) {
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    io_uring_sqe connect{};
    connect.opcode = IORING_OP_CONNECT;
    connect.fd = fd;
    connect.addr = reinterpret_cast<__u64>(&to);
    connect.off = sizeof to;
    return submitAndWait(connect) == 0;
}

// Runs `probe` in a child that entered the sandbox first; the child's outcome. A child killed
// by a signal (the filter kills a call of a foreign ABI) did not get past.
Outcome Sandboxed(const Folders& folders, const std::function<bool()>& escaped) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        grubtide::verify::SandboxPaths paths;
        paths.readable = {folders.content.string()};
        paths.writable = folders.scratch.string();
        if (!grubtide::verify::EnterSandbox(paths, &error)) {
            std::fprintf(stderr, "sandbox: %s\n", error.c_str());
            _exit(kNoSandbox);
        }
        _exit(escaped() ? kEscaped : kHeld);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return kHeld;
    }
    return static_cast<Outcome>(WEXITSTATUS(status));
}

class VerifierSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(content_.Path() / "project.json") << "{}";
        std::ofstream(server_.Path() / "grubtide.db") << "SQLite format 3";
        std::ofstream(server_.Path() / "grubtide.db.secret") << "0123456789abcdef0123456789abcdef";
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&at), size), 0);
        ASSERT_EQ(listen(listener_, 8), 0);
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size), 0);
        folders_ = {content_.Path(), scratch_.Path(), server_.Path(), ntohs(at.sin_port)};
    }
    void TearDown() override { close(listener_); }

    // Whether anyone connected to the loopback listener.
    bool ListenerReached() const {
        pollfd fd{listener_, POLLIN, 0};
        return poll(&fd, 1, 0) == 1;
    }

    const base::TempDir content_{"sandbox-content"};
    const base::TempDir scratch_{"sandbox-scratch"};
    const base::TempDir server_{"sandbox-server"};
    int listener_ = -1;
    Folders folders_;
};

TEST_F(VerifierSandbox, EveryEscapeIsStopped) {
    const Folders& f = folders_;
    const struct {
        const char* escape;
        std::function<bool()> tried;
    } cases[] = {
        {"a socket made and connected through io_uring",
         [&] { return ConnectThroughIoUring(f.port); }},
        {"an io_uring ring at all",
         [] {
             io_uring_params params{};
             return syscall(__NR_io_uring_setup, 4, &params) >= 0;
         }},
        // An x32 call carries the x86-64 audit architecture with bit 30 set in its number: a
        // filter that only checks the architecture lets it through to the kernel.
        {"a call of the x32 ABI",
         [] {
#if defined(__x86_64__)
             (void)syscall(0x40000000 | __NR_getpid);
             return true;  // the filter left it to the kernel
#else
             return false;
#endif
         }},
        {"reading the server's key file", [&] { return CanRead(f.server / "grubtide.db.secret"); }},
        {"reading the server's database", [&] { return CanRead(f.server / "grubtide.db"); }},
        {"listing a folder outside the content",
         [&] {
             const int fd = open(f.server.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             return fd >= 0 && close(fd) == 0;
         }},
        {"writing outside the scratch folder", [&] { return CanCreate(f.server / "stolen"); }},
        {"writing into the content", [&] { return CanCreate(f.content / "scenes.json"); }},
        {"an inet socket", [] { return CanOpenSocket(AF_INET); }},
        {"a unix socket", [] { return CanOpenSocket(AF_UNIX); }},
        {"a new process (fork)",
         [] {
             const pid_t child = fork();
             if (child == 0) {
                 _exit(0);
             }
             return child > 0;
         }},
        {"a new process (clone without a thread)",
         [] {
             const long child = syscall(__NR_clone, SIGCHLD, nullptr, nullptr, nullptr, 0);
             if (child == 0) {
                 _exit(0);
             }
             return child > 0;
         }},
        {"a new session (setsid)", [] { return setsid() >= 0; }},
        {"another process group (setpgid)", [] { return setpgid(0, 0) == 0; }},
        // /bin/false exits 1: the child's "escaped" when the program ran.
        {"running a program (execve)",
         [] {
             char* const argv[] = {const_cast<char*>("/bin/false"), nullptr};
             char* const envp[] = {nullptr};
             execve("/bin/false", argv, envp);
             return false;
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sandboxed(f, c.tried), kHeld) << c.escape << " got out of the sandbox";
    }
    EXPECT_FALSE(ListenerReached()) << "a sandboxed child connected to the loopback listener";
    EXPECT_FALSE(fs::exists(f.server / "stolen"));
}

TEST_F(VerifierSandbox, TheReplayStillReadsItsContentWritesItsScratchAndRunsThreads) {
    const Folders& f = folders_;
    const struct {
        const char* need;
        std::function<bool()> works;
    } cases[] = {
        {"reading the content", [&] { return CanRead(f.content / "project.json"); }},
        {"writing, renaming and removing in the scratch folder",
         [&] {
             return CanCreate(f.scratch / "settings.tmp") &&
                    std::rename((f.scratch / "settings.tmp").c_str(),
                                (f.scratch / "settings").c_str()) == 0 &&
                    CanRead(f.scratch / "settings") &&
                    unlink((f.scratch / "settings").c_str()) == 0;
         }},
        {"a thread",
         [] {
             std::atomic<bool> ran = false;
             std::thread([&] { ran = true; }).join();
             return ran.load();
         }},
    };
    for (const auto& c : cases) {
        // Here "escaped" is the wanted outcome: the probe worked inside the sandbox.
        EXPECT_EQ(Sandboxed(f, c.works), kEscaped) << c.need << " failed inside the sandbox";
    }
    // The parent, not sandboxed, still reads and writes everywhere.
    EXPECT_TRUE(CanRead(f.server / "grubtide.db.secret"));
    EXPECT_TRUE(CanCreate(f.server / "mine"));
}

}  // namespace
