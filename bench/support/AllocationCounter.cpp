// glibc's own entry points stay reachable as __libc_*; ours count and forward to them. The
// browser build's dlmalloc keeps its own under the same names (calloc and memalign under
// others), and has no backtrace: there the counts come without call stacks.
#include "AllocationCounter.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __EMSCRIPTEN__
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_realloc(void* ptr, size_t size);
void __libc_free(void* ptr);
void* emscripten_builtin_memalign(size_t alignment, size_t size);
}
namespace {
void* __libc_calloc(size_t n, size_t size) {
    void* p = __libc_malloc(n * size);
    if (p != nullptr) {
        std::memset(p, 0, n * size);
    }
    return p;
}
void* __libc_memalign(size_t alignment, size_t size) {
    return emscripten_builtin_memalign(alignment, size);
}
int backtrace(void** /*frames*/, int /*depth*/) {
    return 0;
}
void backtrace_symbols_fd(void* const* /*frames*/, int /*depth*/, int /*fd*/) {}
}  // namespace
#else
#include <execinfo.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}
#endif

namespace {

thread_local bool counting = false;
thread_local std::uint64_t count = 0;

constexpr int kTraces = 8;
constexpr int kDepth = 24;
thread_local bool tracing = false;
thread_local bool inTrace = false;
thread_local void* traces[kTraces][kDepth];
thread_local int traceDepth[kTraces];

void Note() {
    if (!counting) {
        return;
    }
    const std::uint64_t at = count++;
    if (tracing && !inTrace && at < kTraces) {
        inTrace = true;
        traceDepth[at] = backtrace(traces[at], kDepth);
        inTrace = false;
    }
}

}  // namespace

namespace benchalloc {

void Start() {
    count = 0;
    counting = true;
}

std::uint64_t Stop() {
    counting = false;
    return count;
}

void SetTracing(bool on) {
    if (on) {
        void* prime[1];
        backtrace(prime, 1);  // its first call loads the unwinder, which allocates
    }
    tracing = on;
}

void PrintTrace() {
    const auto n = static_cast<int>(count < kTraces ? count : kTraces);
    for (int i = 0; i < n; ++i) {
        static constexpr char kHead[] = "--- allocation\n";
        (void)!write(STDERR_FILENO, kHead, sizeof kHead - 1);
        backtrace_symbols_fd(traces[i], traceDepth[i], STDERR_FILENO);
    }
}

}  // namespace benchalloc

extern "C" {

void* malloc(size_t size) {
    Note();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    Note();
    return __libc_calloc(n, size);
}

void* realloc(void* ptr, size_t size) {
    Note();
    return __libc_realloc(ptr, size);
}

void free(void* ptr) {
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    Note();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}

}  // extern "C"
