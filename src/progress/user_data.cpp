/*
 * Converts the player's profile to and from JSON. Writing builds a new object, while reading
 * updates an existing UserData field by field and throws if the document or the skin table has the
 * wrong shape. The audio offset is the one value that is corrected instead of refused.
 */
#include "progress/user_data.h"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace lumo {

using record_json::Read;

// The keys must match those in from_json, or a saved value is not found again.
void to_json(Json& j, const UserData& data) {
    j = Json::object();
    j["userId"] = data.userId;
    j["firstGame"] = data.firstGame;
    j["vibrationFlag"] = data.vibrationFlag;
    j["weekTime"] = data.weekTime;
    j["diamondNum"] = data.diamondNum;
    j["sensitivityNum"] = record_json::StoredFloat(data.sensitivityNum);
    j["roleNum"] = data.roleNum;
    j["skinNum"] = data.skinNum;
    j["skinUnlock"] = data.skinUnlock;
    j["audioOffsetMs"] = data.audioOffsetMs;
}

void from_json(const Json& j, UserData& data) {
    record_json::RequireObject(j, "the profile");
    Read(j, "userId", data.userId);
    Read(j, "firstGame", data.firstGame);
    Read(j, "vibrationFlag", data.vibrationFlag);
    Read(j, "weekTime", data.weekTime);
    Read(j, "diamondNum", data.diamondNum);
    Read(j, "sensitivityNum", data.sensitivityNum);
    Read(j, "roleNum", data.roleNum);
    Read(j, "skinNum", data.skinNum);
    if (const Json* skins = record_json::Find(j, "skinUnlock")) {
        // The skin screen indexes this table directly, so only the full shape is usable.
        auto shapeError = [] {
            return RecordError("\"skinUnlock\" is not " + std::to_string(UserData::kRoleCount) + " arrays of " +
                               std::to_string(UserData::kSkinCount) + " booleans");
        };
        // Both dimensions must match exactly, so a table saved with fewer or more roles is refused
        // and not padded or cut.
        if (!skins->is_array() || skins->size() != UserData::kRoleCount) throw shapeError();
        // Read into a local table first, so an error in a later row leaves the skins in data
        // unchanged. Fields read before this point have already been updated.
        UserData::SkinUnlock read{};
        for (std::size_t role = 0; role < read.size(); ++role) {
            const Json& row = (*skins)[role];
            if (!row.is_array() || row.size() != UserData::kSkinCount) throw shapeError();
            for (std::size_t skin = 0; skin < read[role].size(); ++skin) {
                // Only true and false are accepted, so 0 or 1 is an error.
                if (!row[skin].is_boolean()) throw shapeError();
                read[role][skin] = row[skin].get<bool>();
            }
        }
        data.skinUnlock = read;
    }
    Read(j, "audioOffsetMs", data.audioOffsetMs);
    const std::int32_t limit = UserData::kAudioOffsetLimitMs;
    // Both limits are themselves allowed. If the limit were 300, an offset of 450 would become 300
    // and -450 would become -300, with a warning in the log.
    if (data.audioOffsetMs < -limit || data.audioOffsetMs > limit) {
        const std::int32_t used = std::clamp(data.audioOffsetMs, -limit, limit);
        spdlog::warn("profile: \"audioOffsetMs\" {} is outside -{} ... {} ms; {} ms is used", data.audioOffsetMs, limit,
                     limit, used);
        data.audioOffsetMs = used;
    }
}

}  // namespace lumo
