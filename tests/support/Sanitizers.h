// What tests need to know about running under AddressSanitizer and LeakSanitizer. Header only,
// so any test target may include it.
#pragma once

#include <cstddef>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define GRUBTIDE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRUBTIDE_TEST_ASAN 1
#endif
#endif

#ifdef GRUBTIDE_TEST_ASAN
#include <sanitizer/lsan_interface.h>
// The allocator's own count, exported by the runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

// The GL driver SDL loads for a window keeps allocations it never frees and is unloaded before
// the leak check at exit, so its stacks name no module a suppression could match. While one of
// these lives, allocations on this thread are not reported as leaks; memory errors still are.
class IgnoreDriverLeaks {
public:
#ifdef GRUBTIDE_TEST_ASAN
    IgnoreDriverLeaks() {
        __lsan_disable();
    }
    ~IgnoreDriverLeaks() {
        __lsan_enable();
    }
#else
    IgnoreDriverLeaks() = default;
#endif
    IgnoreDriverLeaks(const IgnoreDriverLeaks&) = delete;
    IgnoreDriverLeaks& operator=(const IgnoreDriverLeaks&) = delete;
};

// Heap bytes in use as the sanitizer's allocator counts them, or none without one. Under
// AddressSanitizer resident memory says little: freed blocks wait in its quarantine.
[[nodiscard]] inline std::optional<std::size_t> SanitizerHeapInUse() {
#ifdef GRUBTIDE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return std::nullopt;
#endif
}

}  // namespace testsupport
