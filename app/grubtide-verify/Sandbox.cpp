#include "Sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace grubtide::verify {

namespace {

// Landlock's rights by the ABI that brought them (the kernel says which ABI it has; Debian's
// headers may be older than the kernel, so the bits are spelled out here).
constexpr std::uint64_t kExecute = 1ULL << 0;
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kFsRightsV1 = (1ULL << 13) - 1;  // execute .. make_sym
constexpr std::uint64_t kRefer = 1ULL << 13;             // ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14;          // ABI 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;          // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;         // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;      // ABI 4
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;        // ABI 6

// The ruleset attribute as the newest ABI we use knows it; older kernels get a shorter size.
struct RulesetAttr {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
    std::uint64_t scoped = 0;
};

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool AddPath(int ruleset, const std::string& folder, std::uint64_t rights, std::string* error) {
    const int fd = open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) {
        *error = Errno("cannot open \"" + folder + "\" for the sandbox");
        return false;
    }
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = rights;
    beneath.parent_fd = fd;
    const bool added =
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
    if (!added) {
        *error = Errno("Landlock refused the rule for \"" + folder + "\"");
    }
    close(fd);
    return added;
}

bool LimitFiles(const SandboxPaths& paths, std::string* error) {
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        *error =
            "this kernel has no Landlock (or it is switched off), so the verifier cannot "
            "limit what it reads";
        return false;
    }
    RulesetAttr attr;
    attr.handledFs = kFsRightsV1 | (abi >= 2 ? kRefer : 0) | (abi >= 3 ? kTruncate : 0) |
                     (abi >= 5 ? kIoctlDev : 0);
    std::size_t size = sizeof attr.handledFs;
    if (abi >= 4) {
        attr.handledNet = kNetBindTcp | kNetConnectTcp;  // no rule grants any port
        size += sizeof attr.handledNet;
    }
    if (abi >= 6) {
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        size += sizeof attr.scoped;
    }
    const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) {
        *error = Errno("Landlock refused the ruleset");
        return false;
    }
    const std::uint64_t read = kReadFile | kReadDir;
    const std::uint64_t readWrite = read | kWriteFile | kRemoveDir | kRemoveFile | kMakeDir |
                                    kMakeReg | (abi >= 2 ? kRefer : 0) | (abi >= 3 ? kTruncate : 0);
    bool ok = true;
    for (const std::string& folder : paths.readable) {
        ok = ok && AddPath(ruleset, folder, read, error);
    }
    ok = ok && AddPath(ruleset, paths.writable, readWrite, error);
    if (ok && syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        *error = Errno("Landlock could not be applied");
        ok = false;
    }
    close(ruleset);
    return ok;
}

// What a replay calls once its record is read and its sandbox entered: the engine and the game
// reading content and writing settings in the scratch folder, the C and C++ runtimes, threads.
constexpr int kAllowed[] = {
    // files, by descriptor or below the folders Landlock allows
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(readv),
    SCMP_SYS(writev),
    SCMP_SYS(pread64),
    SCMP_SYS(pwrite64),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(openat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(fstat),
    SCMP_SYS(statx),
    SCMP_SYS(getdents64),
    SCMP_SYS(fcntl),
    SCMP_SYS(dup),
    SCMP_SYS(rename),
    SCMP_SYS(renameat),
    SCMP_SYS(renameat2),
    SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),
    SCMP_SYS(mkdir),
    SCMP_SYS(mkdirat),
    SCMP_SYS(rmdir),
    SCMP_SYS(fsync),
    SCMP_SYS(fdatasync),
    SCMP_SYS(ftruncate),
    SCMP_SYS(readlink),
    SCMP_SYS(readlinkat),
    SCMP_SYS(getcwd),
    SCMP_SYS(access),
    SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2),
    // the sanitizers' runtime: its own open(), and a pipe to test whether memory is readable
    SCMP_SYS(open),
    SCMP_SYS(pipe),
    SCMP_SYS(pipe2),
    // memory
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mprotect),
    SCMP_SYS(mremap),
    SCMP_SYS(madvise),
    // threads and time
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(gettid),
    SCMP_SYS(getpid),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(getrandom),
    // signals of its own, and the end
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

bool FilterCalls(std::string* error) {
    // Everything not allowed fails with EPERM, so a library that probes a call it may not make
    // goes on without it; a call of another ABI kills the process at once.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr) {
        *error = "libseccomp could not make a filter";
        return false;
    }
    int rc = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    for (const int call : kAllowed) {
        rc = rc < 0 ? rc : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    }
    // A thread, never a process: clone only with CLONE_THREAD. clone3 passes its flags in
    // memory, out of the filter's sight: ENOSYS sends glibc back to clone.
    rc = rc < 0 ? rc
                : seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                   SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    rc = rc < 0 ? rc : seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // abort() signals the calling thread; no other process may be signalled.
    rc = rc < 0 ? rc
                : seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                   SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(getpid())));
    // getrlimit, never setrlimit (the pool's limits stay).
    rc = rc < 0 ? rc
                : seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1,
                                   SCMP_A2(SCMP_CMP_EQ, 0));
    rc = rc < 0 ? rc : seccomp_load(filter);
    seccomp_release(filter);
    if (rc < 0) {
        *error = std::string("the system call filter could not be set: ") + std::strerror(-rc);
        return false;
    }
    return true;
}

}  // namespace

bool EnterSandbox(const SandboxPaths& paths, std::string* error) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *error = Errno("cannot drop new privileges");
        return false;
    }
    // Landlock first: the filter does not allow its calls.
    return LimitFiles(paths, error) && FilterCalls(error);
}

}  // namespace grubtide::verify
