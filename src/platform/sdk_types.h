#pragma once

#include <cstdint>
#include <string_view>

namespace lumo {

enum class SdkType : std::int32_t { None = 0, Dalvo = 1, Google = 2, IOS = 3, ByteDance = 4 };

enum class AppChannel : std::int32_t {
    Dalvo = 1,
    Google = 2,
    IOSInland = 3,
    IOSOverseas = 4,
    ByteDanceMiniGame = 5,
    Test = 6,
};

// The store channel the Android side reports.
enum class ChannelName : std::int32_t {
    UNKNOWN = -1,
    XIAO_MI = 1005,
    OPPO = 1007,
    VIVO = 1008,
    HUA_WEI = 1012,
    HUA_WEI_FOREIGN = 1182,
    OTHER = 1238,
};

enum class BannerType : std::int32_t { Bottom = 0, Top = 1 };

// Build-wide settings of the native SDK.
struct AppConfig {
    static constexpr AppChannel CHANNEL = AppChannel::Dalvo;
    // The native SDK is switched on. On a platform where no channel gets built the facade still
    // behaves as if it were off. Not constant so tools and tests can switch it.
    static inline bool SDK_ON = true;
    static constexpr std::string_view BYTE_DANCE_VIDEO_AD_ID = "";
    static constexpr std::string_view BYTE_DANCE_INTERS_AD_ID = "";
};

}  // namespace lumo
