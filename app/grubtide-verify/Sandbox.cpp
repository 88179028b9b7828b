#include "Sandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace grubtide::verify {

namespace {

// Every write-like right Landlock knows at ABI 1 (plus refer and truncate where the kernel
// has them): these are what the ruleset takes away outside the scratch folder.
constexpr __u64 kWriteRightsV1 = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                 LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                 LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                 LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                 LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr __u64 kRefer = 1ULL << 13;     // LANDLOCK_ACCESS_FS_REFER, ABI 2
constexpr __u64 kTruncate = 1ULL << 14;  // LANDLOCK_ACCESS_FS_TRUNCATE, ABI 3

bool LockWrites(const std::string& scratchDir, std::string* note) {
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        *note = "this kernel has no Landlock: writes are left to the file permissions";
        return true;
    }
    __u64 rights = kWriteRightsV1;
    if (abi >= 2) {
        rights |= kRefer;
    }
    if (abi >= 3) {
        rights |= kTruncate;
    }
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = rights;
    const int ruleset =
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0) {
        *note = std::string("Landlock ruleset refused: ") + std::strerror(errno);
        return true;
    }
    const int dir = open(scratchDir.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
    bool ok = dir >= 0;
    if (ok) {
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = rights;
        beneath.parent_fd = dir;
        ok = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
        close(dir);
    }
    ok = ok && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    if (!ok) {
        *note = std::string("Landlock could not be applied: ") + std::strerror(errno);
    }
    return true;
}

// socket() and socketpair() fail with EACCES; every other call runs. The architecture is
// checked first so a call of another ABI cannot slip past the number test.
bool DenySockets() {
#if defined(__x86_64__)
    constexpr __u32 kArch = 0xC000003E;  // AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
    constexpr __u32 kArch = 0xC00000B7;  // AUDIT_ARCH_AARCH64
#else
#error "the socket filter knows x86-64 and AArch64"
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketpair, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

bool EnterSandbox(const std::string& scratchDir, std::string* error, std::string* note) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *error = std::string("cannot drop new privileges: ") + std::strerror(errno);
        return false;
    }
    (void)LockWrites(scratchDir, note);
    if (!DenySockets()) {
        *error = std::string("cannot install the socket filter: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace grubtide::verify
