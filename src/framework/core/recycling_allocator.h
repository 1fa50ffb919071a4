#pragma once

#include <cstddef>
#include <new>

#include "engine/memory/free_blocks.h"

namespace framework {

// An allocator for records made and dropped at a steady rate (a deferred action each time a
// timer re-arms): single blocks come from a free list of their type (engine::FreeBlocks, whose
// room doubles as it runs dry) instead of the heap, so in the steady state making a record
// allocates nothing. Blocks are kept until the process ends. Main thread only, like the schedulers
// that use it.
template <class T>
class RecyclingAllocator {
public:
    using value_type = T;

    RecyclingAllocator() noexcept = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit

    T* allocate(std::size_t n) {
        if (n == 1) return static_cast<T*>(blocks_.Take());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        blocks_.Give(p);
    }

    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }

private:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "a recycled block needs no more than the default alignment");
    static constinit inline engine::FreeBlocks blocks_{sizeof(T)};
};

}  // namespace framework
