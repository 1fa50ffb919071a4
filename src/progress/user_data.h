#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "persistence/record_json.h"

namespace lumo {

// The player's profile. Stored under "userData" as JSON whose keys are these fields in this order.
struct UserData {
    static constexpr int kRoleCount = 3;
    static constexpr int kSkinCount = 5;
    using SkinUnlock = std::array<std::array<bool, kSkinCount>, kRoleCount>;

    std::string userId;
    bool firstGame = true;
    bool vibrationFlag = true;
    std::string weekTime;
    std::int32_t diamondNum = 0;
    float sensitivityNum = 0.0f;
    std::int32_t roleNum = 0;
    std::int32_t skinNum = 0;
    // By role, then skin; a new player owns only the first skin of the first role.
    SkinUnlock skinUnlock = {{{true, false, false, false, false}, {}, {}}};
    // Milliseconds the sound reaches the player after the picture, on this device (the player's
    // calibration): the run clock is held back by this much, so tiles meet the runner as heard.
    std::int32_t audioOffsetMs = 0;
    static constexpr std::int32_t kAudioOffsetLimitMs = 300;

    bool operator==(const UserData&) const = default;
};

void to_json(Json& j, const UserData& data);
// Keys missing from `j` keep the values already in `data`; wrong types and a skinUnlock that is
// not 3 arrays of 5 booleans throw RecordError. An audioOffsetMs outside -300 ... 300 is taken at
// the nearest end, with a warning naming the stored value.
void from_json(const Json& j, UserData& data);

}  // namespace lumo
