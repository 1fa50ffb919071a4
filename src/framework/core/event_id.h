#pragma once

#include <cstdint>
#include <string_view>

namespace framework {

// Every broadcast the game knows. The values are stable: they appear in scene data and logs.
enum class EventID : std::int32_t {
    Test = 0,
    SimpleCmd = 1,
    ChangeColor = 2,
    PlayAnimation = 3,
    PlayTempoAim = 4,
    ChangeRoadMaterial = 5,
    StartChangeRoadColor = 6,
    EndChangeRoadColor = 7,
    StartSence_Ref = 8,
    EndSence_Ref = 9,
    SetPanel = 10,
    SelectMusicScrollView = 11,
    StopMusic = 12,
    MusicBarCheckStatus = 13,
    CheckPosition = 14,
    SetMusicInform = 15,
    RandomMusic = 16,
    PauseTimeCunt = 17,
    ResumeTimeCunt = 18,
    SetSettlementBtn = 19,
};

inline constexpr int kEventIdCount = 20;

// The enumerator's name, or an empty view for a value outside the list.
constexpr std::string_view EventIdName(EventID id) {
    constexpr std::string_view names[kEventIdCount] = {
        "Test",          "SimpleCmd",          "ChangeColor",     "PlayAnimation",
        "PlayTempoAim",  "ChangeRoadMaterial", "StartChangeRoadColor", "EndChangeRoadColor",
        "StartSence_Ref", "EndSence_Ref",      "SetPanel",        "SelectMusicScrollView",
        "StopMusic",     "MusicBarCheckStatus", "CheckPosition",  "SetMusicInform",
        "RandomMusic",   "PauseTimeCunt",      "ResumeTimeCunt",  "SetSettlementBtn",
    };
    const auto v = static_cast<std::int32_t>(id);
    return v >= 0 && v < kEventIdCount ? names[v] : std::string_view{};
}

}  // namespace framework
