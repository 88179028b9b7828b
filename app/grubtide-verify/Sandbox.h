// Locks the verifier process in before it replays a record it was sent: from then on it may
// write only below its scratch folder (Landlock, where the kernel has it), may open no socket
// of any kind (a seccomp filter: socket() fails), and has no way to gain privileges back. The
// limits on processor time, memory, file size and open files are the pool's, set before exec.
#pragma once

#include <string>

namespace grubtide::verify {

// False with *error when a lock that must hold could not be set (the socket filter, no new
// privileges). A kernel without Landlock leaves writes to the file-system permissions, and
// *note says so.
[[nodiscard]] bool EnterSandbox(const std::string& scratchDir, std::string* error,
                                std::string* note);

}  // namespace grubtide::verify
