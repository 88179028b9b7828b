/*
 * Reads the system's wall clock in whole milliseconds; it can jump when the system time is set.
 */
#include "Clock.h"

#include <chrono>

namespace grubtide::server {

Clock SystemClock() {
    return [] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
}

}  // namespace grubtide::server
