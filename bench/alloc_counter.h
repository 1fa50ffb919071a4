#pragma once

#include <cstdint>

namespace bench {
// Heap allocations made by this process so far (every operator new counts).
std::uint64_t AllocationCount();

// Marks the code whose allocations are measured (a benchmark's step). With LUMO_ALLOC_TRACE=1 in
// the environment, every allocation made while a window is open, on any thread, is recorded with
// its call stack, and at exit the call sites are printed to stderr, most frequent first; without
// it these do nothing.
void BeginAllocationWindow();
void EndAllocationWindow();

// Allocations per step, 0 when there were no steps.
inline double PerStep(std::uint64_t allocations, std::uint64_t steps) {
    return steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}
}  // namespace bench
