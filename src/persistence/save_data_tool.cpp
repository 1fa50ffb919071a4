/*
 * Keeps the single in-memory save and moves it to and from disk. Data loads on demand through
 * Build, and Load either reads the existing files, upgrading an older save and writing it back, or
 * creates a new save and writes both files. Save, Write and SaveWithVersion differ in reach: Save
 * raises the event and then writes the data, Write writes the data alone, and SaveWithVersion adds
 * the version file.
 */
#include "persistence/save_data_tool.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <stdexcept>

#include "persistence/aes_encrypt_tools.h"
#include "persistence/base64.h"
#include "persistence/dat_file_tools.h"
#include "persistence/save_data_upgrade.h"
#include "persistence/version_info.h"

namespace lumo {

namespace {

// Ownership is released only after the cast succeeds. On a null or differently typed object the
// parameter still owns whatever it held and destroys it on return.
std::unique_ptr<SaveDataV10> AsV10(std::unique_ptr<BaseSaveData> data) {
    if (auto* v10 = dynamic_cast<SaveDataV10*>(data.get())) {
        data.release();
        return std::unique_ptr<SaveDataV10>(v10);
    }
    return nullptr;
}

}  // namespace

SaveDataV10* SaveDataTool::Data() {
    Build();
    return _data.get();
}

void SaveDataTool::Build() {
    if (!_data) Load();
}

void SaveDataTool::Load() {
    constexpr SaveDataVersion target = SaveDataConfig::TargetVersion;
    // Checked before any file is read or written, so an unbound target leaves the disk untouched.
    if (!SaveDataConfig::VersionDictionary().contains(target)) throw std::runtime_error(UnboundTargetMessage(target));

    if (HasData()) {
        const SaveDataVersion version = GetVersion();
        // A file at version 11 with target 10 stops here, before Read and before _data is
        // assigned, so the newer save stays as it is.
        if (static_cast<std::int32_t>(version) > static_cast<std::int32_t>(target)) {
            throw std::runtime_error(fmt::format("存档   targetVersion:  {0} < curVersion:   {1} 无法进行存档降级！",
                                                 VersionName(target), VersionName(version)));
        }
        std::unique_ptr<BaseSaveData> read = Read();
        if (version != target) {
            _data = AsV10(SaveDataUpgrade(version, target, std::move(read)).Upgrade());
            // Writing back at once makes the next load find the target version and skip the
            // upgrade. If AsV10 gave null, Write returns false and neither file changes.
            SaveWithVersion();
        } else {
            _data = AsV10(std::move(read));
        }
        return;
    }

    Log(fmt::format("【存档】   新建存档    version:    {0}  ...", VersionName(target)));
    auto fresh = std::make_unique<SaveDataV10>();
    fresh->InitData();
    // Assigned only after InitData has finished, so an exception there cannot leave a half-filled
    // save in _data.
    _data = std::move(fresh);
    SaveWithVersion();
    Log(fmt::format("【存档】   新建存档    version:    {0}  完成！", VersionName(target)));
}

void SaveDataTool::Save() {
    // Subscribers run before serialisation, so what they change in the save goes into this same
    // write. Direct calls to Write or SaveWithVersion do not raise the event.
    if (BeforeSaveEvent.HasSubscribers()) BeforeSaveEvent.Raise();
    Write();
}

bool SaveDataTool::Write() {
    if (!_data) return false;
    std::vector<std::uint8_t> bytes = DatFileTools::Object2Bytes(*_data);
    // Read must undo exactly what is done here, so both test the same constant. Flipping it makes
    // files written under the other setting unsuitable for Read.
    if constexpr (SaveDataConfig::UseAesEncrypt) {
        bytes = AesEncryptTools::AesEncrypt(bytes, Base64Decode(SaveDataConfig::AES_KEY()),
                                            Base64Decode(SaveDataConfig::AES_IV()));
    }
    DatFileTools::SaveToDat(SaveDataConfig::SaveDataFilePath(), bytes);
    return true;
}

void SaveDataTool::WriteVersion() {
    const std::string text = VersionInfo(SaveDataConfig::TargetVersion).ToJson();
    DatFileTools::SaveToDat(SaveDataConfig::VersionFilePath(),
                            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void SaveDataTool::SaveWithVersion() {
    // The version file follows the data: when nothing is loaded, or Write throws, VERSION.DAT
    // keeps its old content.
    if (Write()) WriteVersion();
}

std::unique_ptr<BaseSaveData> SaveDataTool::Read() {
    const std::filesystem::path path = SaveDataConfig::SaveDataFilePath();
    std::vector<std::uint8_t> bytes = DatFileTools::ReadFormDat(path);
    try {
        if constexpr (SaveDataConfig::UseAesEncrypt) {
            bytes = AesEncryptTools::AesDecrypt(bytes, Base64Decode(SaveDataConfig::AES_KEY()),
                                                Base64Decode(SaveDataConfig::AES_IV()));
        }
        return DatFileTools::Bytes2Object(bytes);
    } catch (const SaveFormatError& e) {
        // Only to say which file; the failure still goes to the caller.
        throw SaveFormatError(path.string() + ": " + e.what());
    }
}

SaveDataVersion SaveDataTool::GetVersion() {
    const std::filesystem::path path = SaveDataConfig::VersionFilePath();
    const std::vector<std::uint8_t> bytes = DatFileTools::ReadFormDat(path);
    return VersionInfo::FromJson({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path.string()).Version;
}

bool SaveDataTool::HasData() {
    std::error_code ec;
    return std::filesystem::exists(SaveDataConfig::VersionFilePath(), ec) &&
           std::filesystem::exists(SaveDataConfig::SaveDataFilePath(), ec);
}

void SaveDataTool::Log(std::string_view log) {
    if (SaveDataConfig::SHOW_LOG) spdlog::info("{}", log);
}

}  // namespace lumo
