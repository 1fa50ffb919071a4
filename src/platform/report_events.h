#pragma once

#include <cstdint>
#include <string>

namespace lumo {

// The analytics vocabulary. A report is an event from ReportEvent with a field from the matching
// enumeration; both travel by their member names, spelled exactly as here.
enum class ReportEvent : std::int32_t { Load = 0, RewardAd = 1, IntersAd = 2, Panel = 3, NormalClick = 4 };

enum class LoadEvent : std::int32_t { firstframe = 0, load_time = 1 };

// The field of RewardAd, and of IntersAd too.
enum class RewardAdEvent : std::int32_t { scene = 0 };
enum class IntersAdEvent : std::int32_t { scene = 0 };

enum class PanelEvent : std::int32_t {
    HomePanel = 0,
    SkinPanel = 1,
    HomMusicPanel = 2,
    AddDiamondPanel = 3,
    RevivalPanel = 4,
    SettlementPanel = 5,
    GameSettingPanel = 6,
};

enum class NormalClickEvent : std::int32_t {
    HomeBtn = 0,
    SkinBtn = 1,
    MusicBtn = 2,
    Home_Start = 3,
    Home_Change = 4,
    Home_AddDiamond = 5,
    Skin_GetSkin = 6,
    MusicBar_Start = 7,
    MusicBar_UnlockByDiamond = 8,
    MusicBar_UnlockByAd = 9,
    Revival_Diamond = 10,
    Revival_Ad = 11,
    Revival_GiveUp = 12,
    Settlement_DoubleDiamond = 13,
    Settlement_DiamondUnlock = 14,
    Settlement_AdUnlock = 15,
    Settlement_StartLockMusic = 16,
    Settlement_GoHome = 17,
    Settlement_NextMusic = 18,
    Settlement_Replay = 19,
    GameSetting_Continue = 20,
    GameSetting_GoHome = 21,
};

// The member's name; a value outside the enumeration answers its decimal number.
std::string ReportName(ReportEvent e);
std::string ReportName(LoadEvent e);
std::string ReportName(RewardAdEvent e);
std::string ReportName(IntersAdEvent e);
std::string ReportName(PanelEvent e);
std::string ReportName(NormalClickEvent e);

}  // namespace lumo
