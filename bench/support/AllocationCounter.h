// Counts heap allocations made by this thread while counting is on. The benchmark binary
// replaces malloc and its relatives (operator new goes through malloc), so this sees our
// allocations and Box2D's alike. Only for benchmarks.
#pragma once

#include <cstdint>

namespace benchalloc {

void Start();
// Allocations since Start; stops counting.
std::uint64_t Stop();

}  // namespace benchalloc
