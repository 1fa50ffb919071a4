#include "progress/data_manager.h"

#include "persistence/storage_util.h"

namespace lumo {

void DataManager::Init() { StorageUtil::ReadRecord(kUserDataKey, UserData); }

void DataManager::SaveUserData() { StorageUtil::SetlocalStorage(kUserDataKey, UserData); }

}  // namespace lumo
