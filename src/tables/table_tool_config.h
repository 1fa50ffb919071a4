#pragma once

#include <cstdint>
#include <string>

namespace lumo {

// The table tool's own enumerations.
namespace tabletool {

// Where the local design-table document is read from.
enum class LoadMode : std::int32_t { Resource = 0, Addressable = 1 };
// Whether the local document is plain JSON text or Base64 of it.
enum class JsonFileType : std::int32_t { Json = 0, Base64 = 1 };

}  // namespace tabletool

// Settings of the table tool. They are fixed when the tables are exported; tests change them and
// put them back.
struct Config {
    static inline tabletool::LoadMode LoadMode = tabletool::LoadMode::Resource;
    static inline tabletool::JsonFileType FileType = tabletool::JsonFileType::Json;
    // Asset address of the document in Addressable mode, which this build cannot load.
    static inline std::string Address;
};

}  // namespace lumo
