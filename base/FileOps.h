// The few file operations a durable save needs, behind an interface so tests can make any one
// of them fail (a full disk, a short write, an I/O error) and check that nothing is lost.
//
// Every call mirrors its POSIX namesake but returns 0 on success or the errno value on failure,
// so callers never read the global errno. Thread safety is that of the system calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

class FileOps {
public:
    virtual ~FileOps() = default;

    // open(2): flags and mode as for open; *fd receives the descriptor on success.
    [[nodiscard]] virtual int Open(const std::string& path, int flags, int mode, int* fd) = 0;
    // write(2): *written receives how many bytes were written, which may be fewer than size.
    [[nodiscard]] virtual int Write(int fd, const char* data, std::size_t size,
                                    std::size_t* written) = 0;
    [[nodiscard]] virtual int Fsync(int fd) = 0;
    [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
    [[nodiscard]] virtual int Close(int fd) = 0;
    [[nodiscard]] virtual int Unlink(const std::string& path) = 0;
};

// The real system calls. Lives for the whole program.
[[nodiscard]] FileOps& SystemFileOps();

// Replaces dir/name with bytes so that a kill or power loss at any moment leaves the old file
// or the new one, whole: writes dir/name.tmp, fsyncs it, renames it over dir/name, fsyncs the
// folder. The folder must exist. On failure returns false with *error saying which step failed
// and why ("syncing settings.tmp failed: No space left on device"). Before the rename a failure
// leaves the old file untouched and removes the temporary file; after it (a failing folder
// sync) the new file is in place but may not survive a power loss.
[[nodiscard]] bool WriteFileAtomic(FileOps& ops, const std::string& dir, const std::string& name,
                                   std::string_view bytes, std::string* error);

}  // namespace base
