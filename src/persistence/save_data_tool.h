#pragma once

#include <memory>
#include <string_view>

#include "framework/core/hook.h"
#include "persistence/save_data.h"
#include "persistence/save_data_config.h"

namespace lumo {

// The versioned save store: one SaveDataV10 in memory, kept in SAVE_DATA.DAT beside VERSION.DAT
// in the data folder. Nothing touches the disk until something asks for Data. Failures reach the
// caller as exceptions; the store catches nothing. Main thread only.
class SaveDataTool {
public:
    // Runs before each Save.
    static inline framework::Hook BeforeSaveEvent;

    // Loads on first use. Null when the file held an object of another class.
    static SaveDataV10* Data();

    static void Build();
    // Reads the files (upgrading an older version and writing it back), or starts afresh when
    // either file is missing. A newer version than the target throws std::runtime_error; damaged
    // files throw SaveFormatError.
    static void Load();
    static void Save();
    // False when there is nothing loaded.
    static bool Write();
    static void WriteVersion();
    static void SaveWithVersion();
    static std::unique_ptr<BaseSaveData> Read();
    static SaveDataVersion GetVersion();
    static bool HasData();
    static bool HasInstance() { return _data != nullptr; }
    static void DataSetNull() { _data.reset(); }
    static void Log(std::string_view log);

private:
    static inline std::unique_ptr<SaveDataV10> _data;
};

}  // namespace lumo
