/*
 * Checks that FillMusicLists treats its two lists separately: each takes the first names that are
 * not empty and ignores later ones, even when the other is still being filled.
 */
#include "shared/global_manager.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(GlobalManager, MusicListsAreFilledOnlyOnce) {
    GlobalManager& g = GlobalManager::Instance();
    EXPECT_FALSE(g.IsGaming);
    EXPECT_EQ(g.MusicJson, nullptr);

    g.FillMusicLists({}, {"u1"});
    g.FillMusicLists({"t1", "t2"}, {"u2"});  // top was still empty, unlocked was not
    g.FillMusicLists({"t3"}, {"u3"});
    EXPECT_EQ(g.TopMusicList, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(g.UnlcokMusicList, (std::vector<std::string>{"u1"}));
}

}  // namespace
}  // namespace lumo
