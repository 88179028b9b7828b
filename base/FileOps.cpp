#include "base/FileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace base {

namespace {

class PosixFileOps final : public FileOps {
public:
    int Open(const std::string& path, int flags, int mode, int* fd) override {
        do {
            *fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
        } while (*fd < 0 && errno == EINTR);
        return *fd < 0 ? errno : 0;
    }
    int Write(int fd, const char* data, std::size_t size, std::size_t* written) override {
        ssize_t n = 0;
        do {
            n = ::write(fd, data, size);
        } while (n < 0 && errno == EINTR);
        *written = n < 0 ? 0 : static_cast<std::size_t>(n);
        return n < 0 ? errno : 0;
    }
    int Fsync(int fd) override { return ::fsync(fd) != 0 ? errno : 0; }
    int Rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
    }
    // close(2) is not retried on EINTR: on Linux the descriptor is gone either way.
    int Close(int fd) override { return ::close(fd) != 0 ? errno : 0; }
    int Unlink(const std::string& path) override { return ::unlink(path.c_str()) != 0 ? errno : 0; }
};

}  // namespace

FileOps& SystemFileOps() {
    static PosixFileOps ops;
    return ops;
}

bool WriteFileAtomic(FileOps& ops, const std::string& dir, const std::string& name,
                     std::string_view bytes, std::string* error) {
    const std::string tmpName = name + ".tmp";
    // Paths in this thread's own kept strings: a game saves every few seconds.
    thread_local std::string path;
    thread_local std::string tmp;
    path.assign(dir).append("/").append(name);
    tmp.assign(path).append(".tmp");
    auto fail = [&](const std::string& step, int err) {
        if (error != nullptr) {
            *error = step + " failed: " + std::strerror(err);
        }
        return false;
    };
    int fd = -1;
    if (int err = ops.Open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644, &fd)) {
        return fail("creating " + tmpName, err);
    }
    // Until the rename, the old file is untouched: any failure only drops the temporary file.
    auto abandon = [&](const std::string& step, int err, bool closeFd) {
        if (closeFd) {
            (void)ops.Close(fd);
        }
        (void)ops.Unlink(tmp);
        return fail(step, err);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        size_t n = 0;
        if (int err = ops.Write(fd, bytes.data() + done, bytes.size() - done, &n)) {
            return abandon("writing " + tmpName, err, true);
        }
        if (n == 0) {
            return abandon("writing " + tmpName, EIO, true);  // no progress: do not spin
        }
        done += n;
    }
    if (int err = ops.Fsync(fd)) {
        return abandon("syncing " + tmpName, err, true);
    }
    if (int err = ops.Close(fd)) {
        return abandon("closing " + tmpName, err, false);
    }
    if (int err = ops.Rename(tmp, path)) {
        return abandon("replacing " + name, err, false);
    }
    // The new file is in place; syncing the folder makes the rename itself survive power loss.
    int dirFd = -1;
    if (int err = ops.Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &dirFd)) {
        return fail("opening the folder to sync it", err);
    }
    if (int err = ops.Fsync(dirFd)) {
        (void)ops.Close(dirFd);
        return fail("syncing the folder", err);
    }
    if (int err = ops.Close(dirFd)) {
        return fail("closing the folder", err);
    }
    return true;
}

}  // namespace base
