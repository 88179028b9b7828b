// Wall-clock time for the backend, injectable so tests can move it.
#pragma once

#include <cstdint>
#include <functional>

namespace grubtide::server {

// Milliseconds since the Unix epoch. Must be callable from any thread.
using Clock = std::function<std::int64_t()>;

// The system's real-time clock.
[[nodiscard]] Clock SystemClock();

}  // namespace grubtide::server
