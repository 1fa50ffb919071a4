// The save store loading its two files from the data folder. The input is VERSION.DAT up to the
// first line feed and SAVE_DATA.DAT after it (no line feed: no save file, so the store starts
// afresh). Files the store cannot use are a std::runtime_error (SaveFormatError for a damaged save
// file); anything else that escapes is a fault. A store that loads must read back what it saves.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "engine/storage/data_folder.h"
#include "persistence/save_data_config.h"
#include "persistence/save_data_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace lumo;

fs::path& Folder() {
    static fs::path folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ec;
    fs::remove_all(Folder(), ec);
}

void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    Folder() = fs::temp_directory_path() / ("lumo-fuzz-save-" + std::to_string(getpid()));
    RemoveFolder();
    engine::DataFolder::SetOverride(Folder());
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    Write(SaveDataConfig::VersionFilePath(), input.substr(0, split));
    std::error_code ec;
    if (split == std::string_view::npos)
        fs::remove(SaveDataConfig::SaveDataFilePath(), ec);
    else
        Write(SaveDataConfig::SaveDataFilePath(), input.substr(split + 1));

    SaveDataTool::DataSetNull();
    try {
        SaveDataTool::Load();
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (SaveDataV10* loaded = SaveDataTool::Data()) {
        const std::int64_t stamp = loaded->LastLoginDayStamp;
        SaveDataTool::Save();
        SaveDataTool::DataSetNull();
        SaveDataTool::Load();
        SaveDataV10* again = SaveDataTool::Data();
        if (!again || again->LastLoginDayStamp != stamp) std::abort();
    }
    SaveDataTool::DataSetNull();
    return 0;
}
