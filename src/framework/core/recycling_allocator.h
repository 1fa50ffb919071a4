#pragma once

#include <cstddef>
#include <new>

namespace framework {

// An allocator for records made and dropped at a steady rate (a deferred action each time a
// timer re-arms): single blocks go back to a free list of their type instead of the heap, so once
// the list holds as many blocks as were ever alive together, making a record allocates nothing.
// Blocks are kept until the process ends. Main thread only, like the schedulers that use it.
template <class T>
class RecyclingAllocator {
public:
    using value_type = T;

    RecyclingAllocator() noexcept = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit

    T* allocate(std::size_t n) {
        if (n == 1 && head_) {
            FreeBlock* block = head_;
            head_ = block->next;
            return reinterpret_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        auto* block = reinterpret_cast<FreeBlock*>(p);
        block->next = head_;
        head_ = block;
    }

    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static_assert(sizeof(T) >= sizeof(FreeBlock) && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "a recycled block must hold a link and need no more than the default alignment");
    // A plain pointer, so it outlives every static that may still drop a record at exit.
    static inline FreeBlock* head_ = nullptr;
};

}  // namespace framework
