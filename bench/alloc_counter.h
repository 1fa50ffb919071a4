#pragma once

#include <cstdint>

namespace bench {
// Heap allocations made by this process so far (every operator new counts).
std::uint64_t AllocationCount();
// Heap allocations made so far by the calling thread alone: a step measured with it leaves out
// what worker threads (downloads, cover decoding) happen to allocate meanwhile.
std::uint64_t ThreadAllocationCount();

// Marks the code whose allocations are measured (a benchmark's step). With LUMO_ALLOC_TRACE=1 in
// the environment, every allocation made while a window is open is recorded with
// its call stack, and at exit the call sites are printed to stderr, most frequent first; without
// it these do nothing. Only the thread that opened the window is traced.
void BeginAllocationWindow();
// With keep false, what the window recorded is taken out of the trace again (a step that is not
// part of the steady state, known only once it has run).
void EndAllocationWindow(bool keep = true);

// Allocations per step, 0 when there were no steps.
inline double PerStep(std::uint64_t allocations, std::uint64_t steps) {
    return steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}
}  // namespace bench
