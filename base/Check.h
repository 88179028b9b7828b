// Checks against misuse by the caller (a call the header says is not allowed), kept in every
// build: an assert is compiled out of the Release builds CI runs, so it would never fire where
// it matters. A failed check prints "<file>:<line>: check failed: <condition>: <message>" on
// stderr and aborts; a death test pins each one. Bad data is not misuse: it gets a clear message
// and the program goes on.
#pragma once

namespace base {

[[noreturn]] void CheckFailed(const char* condition, const char* message, const char* file,
                              int line);

}  // namespace base

// Aborts with `message` unless `condition` holds. Cheap when it holds: one predicted branch.
#define BASE_CHECK(condition, message)                                          \
    do {                                                                        \
        if (!(condition)) [[unlikely]] {                                        \
            ::base::CheckFailed(#condition, (message), __FILE__, __LINE__);     \
        }                                                                       \
    } while (false)
