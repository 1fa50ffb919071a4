#pragma once

#include <cstddef>
#include <new>

namespace engine {

// Blocks of one size for records made and dropped many times a second (timers, tweens): a dropped
// block goes back to the list, never to the heap, and blocks are kept until the process ends.
// When the list runs dry it is refilled, in one allocation, with as many blocks as it has made so
// far (at least kFirstRefill): like a vector's capacity the room doubles, so a run that goes past
// the most records it ever held at once nearly always finds the room already made, instead of
// taking one block from the heap at each new peak. Main thread only.
//
// Constant-initialised and trivially destroyed, so records dropped by statics at exit still find
// their list.
class FreeBlocks {
public:
    static constexpr std::size_t kFirstRefill = 32;

    constexpr explicit FreeBlocks(std::size_t blockSize) : size_(RoundUp(blockSize)) {}

    std::size_t blockSize() const { return size_; }
    // Blocks made so far, handed out or free.
    std::size_t made() const { return made_; }

    void* Take() {
        if (!head_) Refill();
        Block* block = head_;
        head_ = block->next;
        return block;
    }

    void Give(void* p) noexcept {
        auto* block = static_cast<Block*>(p);
        block->next = head_;
        head_ = block;
    }

private:
    struct Block {
        Block* next;
    };
    static constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static constexpr std::size_t RoundUp(std::size_t n) {
        const std::size_t at_least = n < sizeof(Block) ? sizeof(Block) : n;
        return (at_least + kAlign - 1) / kAlign * kAlign;
    }

    void Refill() {
        const std::size_t count = made_ < kFirstRefill ? kFirstRefill : made_;
        auto* room = static_cast<unsigned char*>(::operator new(count * size_));
        // Linked back to front, so blocks are handed out in address order.
        for (std::size_t i = count; i-- > 0;) Give(room + i * size_);
        made_ += count;
    }

    std::size_t size_;
    Block* head_ = nullptr;
    std::size_t made_ = 0;
};

}  // namespace engine
