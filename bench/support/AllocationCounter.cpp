// glibc's own entry points stay reachable as __libc_*; ours count and forward to them.
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

thread_local bool counting = false;
thread_local std::uint64_t count = 0;

void Note() {
    if (counting) {
        ++count;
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
