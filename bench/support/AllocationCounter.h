// Counts heap allocations made by this thread while counting is on. The benchmark binary
// replaces malloc and its relatives (operator new goes through malloc), so this sees our
// allocations and Box2D's alike. Only for benchmarks.
#pragma once

#include <cstdint>

namespace benchalloc {

void Start();
// Allocations since Start; stops counting.
std::uint64_t Stop();

// Finding where allocations come from: with tracing on, the call stacks of the first few
// allocations counted since Start are kept (without allocating), and PrintTrace writes them
// to stderr as binary(+offset) lines for addr2line.
void SetTracing(bool on);
void PrintTrace();

}  // namespace benchalloc
