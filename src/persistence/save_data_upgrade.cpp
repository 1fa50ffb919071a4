/*
 * Plans an upgrade in the constructor and carries it out in Upgrade. The constructor queues the
 * registered versions after the file's version up to the target, and Upgrade builds one object per
 * queued version, each fed from the one before.
 */
#include "persistence/save_data_upgrade.h"

#include <fmt/format.h>

#include <stdexcept>

#include "persistence/save_data_tool.h"

namespace lumo {

std::string UnboundTargetMessage(SaveDataVersion target) {
    return fmt::format("存档 targetVersion:{0}无效！未在SaveDataConfig中绑定！", VersionName(target));
}

// The dictionary is held by reference, so a caller passing its own must keep it alive until
// Upgrade returns.
SaveDataUpgrade::SaveDataUpgrade(SaveDataVersion fileVersion, SaveDataVersion targetVersion,
                                 std::unique_ptr<BaseSaveData> lastData,
                                 const std::map<SaveDataVersion, SaveDataBinder>& dictionary)
    : _dictionary(dictionary), _curVersionData(std::move(lastData)) {
    if (!_dictionary.contains(targetVersion)) throw std::runtime_error(UnboundTargetMessage(targetVersion));
    SaveDataTool::Log(fmt::format("【存档】 当前版本：{0}   目标版本：{1}", VersionName(fileVersion), VersionName(targetVersion)));

    // The map is ordered, so positions are ascending version order; an unregistered file version
    // counts as position -1 and every version up to the target is applied.
    int position = 0, from = -1, to = -1;
    for (const auto& [version, binder] : _dictionary) {
        if (version == fileVersion) from = position;
        if (version == targetVersion) to = position;
        ++position;
    }
    position = 0;
    for (const auto& [version, binder] : _dictionary) {
        // With 10 and 11 registered, file 10 and target 11 give from 0 and to 1, so only 11 is
        // queued. Equal versions queue nothing.
        if (position > from && position <= to) _upgradeQueue.push(version);
        ++position;
    }
}

std::unique_ptr<BaseSaveData> SaveDataUpgrade::Upgrade() {
    while (!_upgradeQueue.empty()) {
        const SaveDataVersion version = _upgradeQueue.front();
        _upgradeQueue.pop();
        SaveDataTool::Log(fmt::format("【存档】 更新---> 版本：{0}", VersionName(version)));
        std::unique_ptr<BaseSaveData> next = _dictionary.at(version).SaveDataClass();
        // Without a previous object the step yields InitData's defaults alone.
        if (_curVersionData) next->UpgradeFrom(*_curVersionData);
        next->InitData();
        SaveDataTool::Log(fmt::format("【存档】 更新--->版本： {0} 完成！", VersionName(version)));
        _curVersionData = std::move(next);
    }
    // A member is not moved implicitly on return. This empties it, so a second Upgrade call
    // returns null.
    return std::move(_curVersionData);
}

}  // namespace lumo
