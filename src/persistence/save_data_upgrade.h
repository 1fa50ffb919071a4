#pragma once

#include <map>
#include <memory>
#include <queue>

#include "persistence/save_data.h"
#include "persistence/save_data_config.h"

namespace lumo {

// Brings a save object of an older version up to the target, one registered version at a time:
// each step makes an object of that version's class, lets it take over from the previous object
// (UpgradeFrom) and then fills its defaults (InitData).
class SaveDataUpgrade {
public:
    // A target without a bound class throws std::runtime_error.
    SaveDataUpgrade(SaveDataVersion fileVersion, SaveDataVersion targetVersion, std::unique_ptr<BaseSaveData> lastData,
                    const std::map<SaveDataVersion, SaveDataBinder>& dictionary = SaveDataConfig::VersionDictionary());

    // Runs every queued step; the object of the last one (the original object when nothing was queued).
    std::unique_ptr<BaseSaveData> Upgrade();

private:
    const std::map<SaveDataVersion, SaveDataBinder>& _dictionary;
    std::queue<SaveDataVersion> _upgradeQueue;
    std::unique_ptr<BaseSaveData> _curVersionData;
};

// "存档 targetVersion:<name>无效！未在SaveDataConfig中绑定！"
std::string UnboundTargetMessage(SaveDataVersion target);

}  // namespace lumo
