#include "progress/data_manager.h"

#include "framework/core/vibration_util.h"
#include "persistence/storage_util.h"

namespace lumo {

void DataManager::Init() {
    StorageUtil::ReadRecord(kUserDataKey, UserData);
    // Haptic pulses follow the profile's switch from now on.
    framework::VibrationUtil::SetEnabledQuery([] { return DataManager::Instance().UserData.vibrationFlag; });
}

DataManager::~DataManager() { framework::VibrationUtil::SetEnabledQuery(nullptr); }

void DataManager::SaveUserData() { StorageUtil::SetlocalStorage(kUserDataKey, UserData); }

}  // namespace lumo
