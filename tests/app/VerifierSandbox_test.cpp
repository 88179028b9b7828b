// The verifier's sandbox, entered in a child process as grubtide-verify enters it before a
// replay: writes land only below the scratch folder, reads still work (the content), and no
// socket of any family can be opened.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "Sandbox.h"
#include "base/TempDir.h"

namespace {

// What the sandboxed child could do, one bit each.
enum : int {
    kEntered = 1,
    kWroteInScratch = 2,
    kWroteOutside = 4,
    kReadOutside = 8,
    kOpenedInetSocket = 16,
    kOpenedUnixSocket = 32,
    kLandlock = 64,  // the kernel has it (no note)
};

bool CanCreate(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool CanOpenSocket(int family) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

int RunSandboxed(const std::string& scratch, const std::string& outside) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        std::string note;
        int seen = 0;
        if (grubtide::verify::EnterSandbox(scratch, &error, &note)) {
            seen |= kEntered;
            seen |= note.empty() ? kLandlock : 0;
            seen |= CanCreate(scratch + "/settings") ? kWroteInScratch : 0;
            seen |= CanCreate(outside + "/stolen") ? kWroteOutside : 0;
            seen |= open((outside + "/content.json").c_str(), O_RDONLY | O_CLOEXEC) >= 0
                        ? kReadOutside
                        : 0;
            seen |= CanOpenSocket(AF_INET) ? kOpenedInetSocket : 0;
            seen |= CanOpenSocket(AF_UNIX) ? kOpenedUnixSocket : 0;
        }
        _exit(seen);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VerifierSandbox, WritesStayInTheScratchFolderAndNoSocketOpens) {
    const base::TempDir scratch("sandbox-scratch");
    const base::TempDir outside("sandbox-outside");
    std::ofstream(outside.Path() / "content.json") << "{}";
    const int seen = RunSandboxed(scratch.Path().string(), outside.Path().string());
    ASSERT_NE(seen, -1) << "the sandboxed child did not exit";
    ASSERT_TRUE(seen & kEntered);
    EXPECT_TRUE(seen & kWroteInScratch);
    EXPECT_TRUE(seen & kReadOutside);
    EXPECT_FALSE(seen & kOpenedInetSocket);
    EXPECT_FALSE(seen & kOpenedUnixSocket);
    // Without Landlock the kernel leaves writes to the file permissions, and says so.
    if (seen & kLandlock) {
        EXPECT_FALSE(seen & kWroteOutside);
        EXPECT_FALSE(std::filesystem::exists(outside.Path() / "stolen"));
    }
    // The parent, not sandboxed, still writes there.
    EXPECT_TRUE(CanCreate((outside.Path() / "mine").string()));
}

}  // namespace
