/*
 * Turns the analytics enumerations into the text a report carries: each ReportName overload uses
 * its value as an index into a table of names. Position alone links the two, so a member added,
 * removed or moved in an enumeration needs the same change in its table here.
 */
#include "platform/report_events.h"

#include <array>
#include <string>

namespace lumo {

namespace {

// With the five names of kReportEvent, 4 gives "NormalClick", while 5 gives "5" and -1 gives "-1".
template <std::size_t N, class E>
std::string NameOf(const std::array<std::string_view, N>& names, E e) {
    auto i = static_cast<std::int32_t>(e);
    if (i >= 0 && static_cast<std::size_t>(i) < N) return std::string(names[static_cast<std::size_t>(i)]);
    return std::to_string(i);
}

constexpr std::array<std::string_view, 5> kReportEvent = {"Load", "RewardAd", "IntersAd", "Panel", "NormalClick"};
constexpr std::array<std::string_view, 2> kLoadEvent = {"firstframe", "load_time"};
constexpr std::array<std::string_view, 1> kScene = {"scene"};
constexpr std::array<std::string_view, 7> kPanelEvent = {"HomePanel",       "SkinPanel",       "HomMusicPanel",
                                                         "AddDiamondPanel", "RevivalPanel",    "SettlementPanel",
                                                         "GameSettingPanel"};
// The size is spelled out, so one name too many does not compile, but one too few does: the last
// entry is then an empty view, and its member reports empty text instead of a number.
constexpr std::array<std::string_view, 22> kNormalClickEvent = {
    "HomeBtn",
    "SkinBtn",
    "MusicBtn",
    "Home_Start",
    "Home_Change",
    "Home_AddDiamond",
    "Skin_GetSkin",
    "MusicBar_Start",
    "MusicBar_UnlockByDiamond",
    "MusicBar_UnlockByAd",
    "Revival_Diamond",
    "Revival_Ad",
    "Revival_GiveUp",
    "Settlement_DoubleDiamond",
    "Settlement_DiamondUnlock",
    "Settlement_AdUnlock",
    "Settlement_StartLockMusic",
    "Settlement_GoHome",
    "Settlement_NextMusic",
    "Settlement_Replay",
    "GameSetting_Continue",
    "GameSetting_GoHome",
};

}  // namespace

std::string ReportName(ReportEvent e) { return NameOf(kReportEvent, e); }
std::string ReportName(LoadEvent e) { return NameOf(kLoadEvent, e); }
std::string ReportName(RewardAdEvent e) { return NameOf(kScene, e); }
std::string ReportName(IntersAdEvent e) { return NameOf(kScene, e); }
std::string ReportName(PanelEvent e) { return NameOf(kPanelEvent, e); }
std::string ReportName(NormalClickEvent e) { return NameOf(kNormalClickEvent, e); }

}  // namespace lumo
