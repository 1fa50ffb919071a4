#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/memory/free_blocks.h"

namespace {

// Blocks in use never overlap and keep what was written into them while others come and go, and
// each is aligned for any record.
// The lists are made for statics and never give their room back, so each test's is static too
// (still reachable at exit, as the game's are).
TEST(FreeBlocks, BlocksInUseAreDistinctAlignedAndKeepTheirContents) {
    static engine::FreeBlocks blocks(40);
    EXPECT_EQ(blocks.blockSize(), 48u);
    std::vector<unsigned char*> held;
    for (int i = 0; i < 100; ++i) {
        auto* p = static_cast<unsigned char*>(blocks.Take());
        std::memset(p, i, 40);
        held.push_back(p);
        blocks.Give(blocks.Take());  // one passing through
    }
    std::set<std::uintptr_t> starts;
    for (auto* p : held) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        EXPECT_EQ(at % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        starts.insert(at);
    }
    ASSERT_EQ(starts.size(), held.size());
    // Sorted starts at least a block apart: no two blocks share a byte.
    for (auto it = std::next(starts.begin()); it != starts.end(); ++it)
        EXPECT_GE(*it - *std::prev(it), blocks.blockSize());
    for (std::size_t i = 0; i < held.size(); ++i)
        for (std::size_t k = 0; k < 40; ++k) ASSERT_EQ(held[i][k], static_cast<unsigned char>(i));
    for (auto* p : held) blocks.Give(p);
}

// The room doubles as it runs dry, so a rising peak of live blocks makes only a few refills, and
// going up to a peak already reached once makes none.
TEST(FreeBlocks, RoomDoublesAndAPeakReachedBeforeNeedsNoMore) {
    static engine::FreeBlocks blocks(16);
    ASSERT_EQ(blocks.made(), 0u) << "a fresh list (the test runs once per process)";
    std::vector<void*> held;
    std::set<std::size_t> sizes;
    for (int i = 0; i < 1000; ++i) {
        held.push_back(blocks.Take());
        sizes.insert(blocks.made());
    }
    EXPECT_EQ(sizes, (std::set<std::size_t>{32, 64, 128, 256, 512, 1024}));
    for (void* p : held) blocks.Give(p);
    held.clear();
    for (int i = 0; i < 1024; ++i) held.push_back(blocks.Take());
    EXPECT_EQ(blocks.made(), 1024u);
    for (void* p : held) blocks.Give(p);
}

}  // namespace
