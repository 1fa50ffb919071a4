#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/recycling_allocator.h"

namespace {

struct Record {
    explicit Record(std::string n) : name(std::move(n)) {}
    std::string name;
    int value = 0;
};

template <class... A>
std::shared_ptr<Record> Make(A&&... args) {
    return std::allocate_shared<Record>(framework::RecyclingAllocator<Record>{}, std::forward<A>(args)...);
}

TEST(RecyclingAllocator, ADroppedRecordsBlockServesTheNextOne) {
    auto first = Make("first");
    const void* block = first.get();
    first.reset();
    auto second = Make("second");
    EXPECT_EQ(second.get(), block);
    EXPECT_EQ(second->name, "second");
}

// A block is only reused once every handle to its record is gone: records still held keep
// their own storage and contents while others come and go around them.
TEST(RecyclingAllocator, HeldRecordsAreNeverHandedOutAgain) {
    std::vector<std::shared_ptr<Record>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(Make("held " + std::to_string(i)));
        held.back()->value = i;
        for (int j = 0; j < 3; ++j) Make("passing");  // made and dropped at once
    }
    std::set<const Record*> blocks;
    for (const auto& r : held) blocks.insert(r.get());
    EXPECT_EQ(blocks.size(), held.size());
    for (int k = 0; k < 16; ++k) {
        auto fresh = Make("fresh");
        EXPECT_EQ(blocks.count(fresh.get()), 0u);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(held[static_cast<std::size_t>(i)]->name, "held " + std::to_string(i));
        EXPECT_EQ(held[static_cast<std::size_t>(i)]->value, i);
    }
}

// Arrays bypass the free list and come back intact.
TEST(RecyclingAllocator, ArraysGoToTheHeap) {
    std::vector<double, framework::RecyclingAllocator<double>> v(100, 7.0);
    v.push_back(8);
    EXPECT_EQ(v.front(), 7);
    EXPECT_EQ(v.back(), 8);
}

}  // namespace
