/*
 * Binds each save version to its class, builds the paths of the two save files, and resolves the
 * AES key and IV as Base64 text. ReadSecrets takes the settings file first and the environment
 * second, so the environment wins, and it checks only the values left after both. AES_KEY and
 * AES_IV hand out references into one shared pair that is filled when either is first called, so
 * later changes to the file or the environment are not picked up by a running process.
 */
#include "persistence/save_data_config.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_catalog.h"
#include "engine/storage/data_folder.h"
#include "persistence/base64.h"
#include "persistence/save_data.h"

namespace lumo {

namespace fs = std::filesystem;

std::string VersionName(SaveDataVersion version) {
    switch (version) {
        case SaveDataVersion::Version10: return "Version10";
        case SaveDataVersion::Version11: return "Version11";
    }
    // VersionInfo::FromJson casts any 32-bit number to the enum, so a file holding 12 gets past
    // the switch and is named "12".
    return std::to_string(static_cast<std::int32_t>(version));
}

const std::map<SaveDataVersion, SaveDataBinder>& SaveDataConfig::VersionDictionary() {
    // Built on the first call and kept until the program ends, which lets SaveDataUpgrade hold a
    // reference to it instead of a copy.
    static const std::map<SaveDataVersion, SaveDataBinder> dictionary = {
        {SaveDataVersion::Version10, SaveDataBinder::Of<SaveDataV10>()},
        {SaveDataVersion::Version11, SaveDataBinder::Of<SaveDataV11>()},
    };
    return dictionary;
}

fs::path SaveDataConfig::VersionFilePath() { return engine::DataFolder::Get() / SAVE_DATA_VERSION_FILE; }
fs::path SaveDataConfig::SaveDataFilePath() { return engine::DataFolder::Get() / SAVE_DATA_FILE_NAME; }

fs::path SaveDataConfig::DefaultSecretsFile() {
    return engine::AssetCatalog::DefaultRoot() / "config" / "save_store.json";
}

namespace {

struct Setting {
    std::string value;
    std::string source;  // where it came from, for messages
};

// Both lengths are tested because the character count alone does not fix the byte count: 44
// characters are 11 groups of 4, which decode to 33, 32 or 31 bytes depending on the padding.
// Testing the text length first also skips decoding for input that cannot fit.
void Check(const Setting& s, std::string_view name, std::size_t bytes, std::size_t chars) {
    bool ok = s.value.size() == chars;
    if (ok) {
        try {
            ok = Base64Decode(s.value).size() == bytes;
        } catch (const std::invalid_argument&) {
            ok = false;
        }
    }
    // The value is a secret: the message names the setting and its source, never its text.
    if (!ok) {
        throw std::runtime_error("save store setting " + std::string(name) + " (from " + s.source +
                                 ") must be Base64 text of " + std::to_string(chars) + " characters (" +
                                 std::to_string(bytes) + " bytes)");
    }
}

}  // namespace

SaveStoreSecrets SaveDataConfig::ReadSecrets(const fs::path& settingsFile) {
    std::optional<Setting> key, iv;
    std::error_code ec;
    // With the error_code overload a failed lookup reads as "no file" instead of throwing, so the
    // environment can still supply both values.
    if (fs::exists(settingsFile, ec)) {
        std::ifstream in(settingsFile, std::ios::binary);
        if (!in) throw std::runtime_error("save store settings " + settingsFile.string() + ": cannot be opened");
        nlohmann::json doc = nlohmann::json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                                                   nullptr, /*allow_exceptions=*/false);
        // Malformed JSON comes back as a discarded value, which is not an object either, so this
        // one test covers both cases.
        if (!doc.is_object()) {
            throw std::runtime_error("save store settings " + settingsFile.string() + ": not a JSON object");
        }
        auto read = [&](const char* name, std::optional<Setting>& out) {
            auto it = doc.find(name);
            // An absent name leaves the setting empty for the environment to fill. A value of the
            // wrong type throws at once, even when the environment would have replaced it.
            if (it == doc.end()) return;
            if (!it->is_string()) {
                throw std::runtime_error("save store settings " + settingsFile.string() + ": \"" + name +
                                         "\" must be a string");
            }
            out = Setting{it->get<std::string>(), settingsFile.string()};
        };
        read("aesKey", key);
        read("aesIv", iv);
    }
    // A variable that is set but empty counts as unset and keeps the file's value.
    if (const char* env = std::getenv(kKeyEnv); env && *env) key = Setting{env, std::string("$") + kKeyEnv};
    if (const char* env = std::getenv(kIvEnv); env && *env) iv = Setting{env, std::string("$") + kIvEnv};

    auto missing = [&](const char* name, const char* env) {
        return std::runtime_error("save store setting " + std::string(name) + " is not set: give it in " +
                                  settingsFile.string() + " or in $" + env);
    };
    if (!key) throw missing("aesKey", kKeyEnv);
    if (!iv) throw missing("aesIv", kIvEnv);
    Check(*key, "aesKey", 32, 44);
    Check(*iv, "aesIv", 16, 24);
    return {std::move(key->value), std::move(iv->value)};
}

namespace {

const SaveStoreSecrets& Secrets() {
    static std::once_flag once;
    static SaveStoreSecrets secrets;
    // If ReadSecrets throws, call_once leaves the flag unset, so the next call reads the settings
    // again.
    std::call_once(once, [] { secrets = SaveDataConfig::ReadSecrets(SaveDataConfig::DefaultSecretsFile()); });
    return secrets;
}

}  // namespace

const std::string& SaveDataConfig::AES_KEY() { return Secrets().aesKey; }
const std::string& SaveDataConfig::AES_IV() { return Secrets().aesIv; }

}  // namespace lumo
