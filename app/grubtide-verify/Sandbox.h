// Locks the verifier process in before it replays a record it was sent. From then on:
//   - files: it reads only below the content folders and reads and writes only below its
//     scratch folder (Landlock); TCP connects and binds, abstract unix sockets and signals to
//     processes outside are refused where the kernel's Landlock handles them;
//   - system calls: an allow-list (libseccomp) of what a replay needs, for the native
//     architecture only; everything else fails with EPERM (sockets, io_uring, new processes,
//     new sessions or process groups, running programs, tracing), and a call of another ABI
//     (x32, 32-bit) kills the process;
//   - no way to gain privileges back (no new privileges).
// The limits on processor time, memory, file size and open files are the pool's, set before
// exec. Threads may still be made (clone with CLONE_THREAD); a process may not.
#pragma once

#include <string>
#include <vector>

namespace grubtide::verify {

struct SandboxPaths {
    std::vector<std::string> readable;  // folders read, never written (the content)
    std::string writable;               // the scratch folder, read and written
};

// Enters the sandbox for good, for the calling thread and every thread it makes afterwards
// (call it while the process has one thread). False with *error, and the process then left
// in an unknown part of it, when a lock could not be set: a kernel without Landlock, a folder
// that cannot be opened, a filter the kernel refused. The caller must stop then.
[[nodiscard]] bool EnterSandbox(const SandboxPaths& paths, std::string* error);

}  // namespace grubtide::verify
