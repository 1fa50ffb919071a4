/*
 * Fills the two song lists independently: one that already has entries does not hold back the
 * other.
 */
#include "shared/global_manager.h"

namespace lumo {

void GlobalManager::FillMusicLists(const std::vector<std::string>& top, const std::vector<std::string>& unlocked) {
    if (TopMusicList.empty()) TopMusicList = top;
    if (UnlcokMusicList.empty()) UnlcokMusicList = unlocked;
}

}  // namespace lumo
