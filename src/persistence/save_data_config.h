#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace lumo {

class BaseSaveData;

enum class SaveDataVersion : std::int32_t {
    Version10 = 10,
    Version11 = 11,
};

// "Version10" for a known version, the bare number for any other (a file may carry one we never
// registered).
std::string VersionName(SaveDataVersion version);

// The save class bound to a version; the store makes fresh objects of it through SaveDataClass.
struct SaveDataBinder {
    std::string_view ClassName;
    std::unique_ptr<BaseSaveData> (*SaveDataClass)() = nullptr;

    template <class T>
    static SaveDataBinder Of() {
        return {T::kClassName, [] { return std::unique_ptr<BaseSaveData>(new T()); }};
    }
};

// The AES key and IV of the save store as Base64 text. They are settings, not code: the defaults
// come from <assets>/config/save_store.json ("aesKey", "aesIv") and the environment variables
// LUMO_SAVE_KEY / LUMO_SAVE_IV override them, so a shipped build can carry its own pair.
struct SaveStoreSecrets {
    std::string aesKey;  // 44 characters, 32 bytes
    std::string aesIv;   // 24 characters, 16 bytes
};

class SaveDataConfig {
public:
    static constexpr std::string_view SAVE_DATA_VERSION_FILE = "VERSION.DAT";
    static constexpr std::string_view SAVE_DATA_FILE_NAME = "SAVE_DATA.DAT";
    static constexpr bool UseAesEncrypt = false;
    static constexpr bool SHOW_LOG = true;
    static constexpr SaveDataVersion TargetVersion = SaveDataVersion::Version10;

    static constexpr const char* kKeyEnv = "LUMO_SAVE_KEY";
    static constexpr const char* kIvEnv = "LUMO_SAVE_IV";

    // Version -> save class, in ascending version order.
    static const std::map<SaveDataVersion, SaveDataBinder>& VersionDictionary();

    // <data folder>/VERSION.DAT and <data folder>/SAVE_DATA.DAT (the folder is made when missing).
    static std::filesystem::path VersionFilePath();
    static std::filesystem::path SaveDataFilePath();

    // Read once, on first use. Throws std::runtime_error naming the setting (never its value) when
    // one is missing or is not Base64 text of the right length.
    static const std::string& AES_KEY();
    static const std::string& AES_IV();

    // The settings file, then the environment overrides, checked. Exposed for tools and tests.
    static SaveStoreSecrets ReadSecrets(const std::filesystem::path& settingsFile);
    static std::filesystem::path DefaultSecretsFile();
};

}  // namespace lumo
