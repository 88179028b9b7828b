// Kill tests: a writer in a child process, killed with SIGKILL at a random moment of its work,
// again and again, so a test can check that what it leaves on disk is always whole.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

namespace grubtide::testing {

struct KilledWriter {
    bool killed = false;                // false: the writer ended by itself (a failure)
    int status = 0;                     // its wait status
    std::optional<std::int64_t> acked;  // the last step it acknowledged, if any
};

// Forks; the child runs `write(ackFd)`, which must loop forever, writing each step it has
// made durable to ackFd as one std::int64_t. The parent waits for the first acknowledgement,
// then kills the child after 0 to 3 ms chosen by `rng`, in the middle of some later step.
inline KilledWriter KillWriterAtRandom(std::mt19937& rng, const std::function<void(int)>& write) {
    KilledWriter result;
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) {
        return result;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        write(fds[1]);
        _exit(5);  // a writer must not return
    }
    close(fds[1]);
    std::int64_t step = 0;
    if (read(fds[0], &step, sizeof step) == sizeof step) {
        result.acked = step;
    }
    usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
    kill(child, SIGKILL);
    waitpid(child, &result.status, 0);
    result.killed = WIFSIGNALED(result.status);
    while (read(fds[0], &step, sizeof step) == sizeof step) {
        result.acked = step;
    }
    close(fds[0]);
    return result;
}

}  // namespace grubtide::testing
