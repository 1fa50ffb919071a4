#pragma once

#include "framework/core/singleton.h"
#include "progress/user_data.h"

namespace lumo {

// Holds the player's profile while the game runs. Callers change its fields and then save it.
class DataManager final : public framework::Singleton<DataManager> {
public:
    inline static constexpr const char* kUserDataKey = "userData";

    // Haptic pulses stop asking the profile that goes.
    ~DataManager() override;

    lumo::UserData UserData;

    // Loads the stored profile; the defaults when none is stored or the stored text is unreadable
    // (which is then kept aside, see StorageUtil::ReadRecord). Runs when the instance is made and
    // again when start-up calls it.
    void Init() override;
    // Stores the whole profile under "userData", flushed at once.
    void SaveUserData();
};

}  // namespace lumo
