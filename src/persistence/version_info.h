#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/save_data_config.h"

namespace lumo {

// The content of VERSION.DAT: {"Version":10,"BuildTimeStamp":1700000000}.
class VersionInfo {
public:
    // Stamps the current time.
    explicit VersionInfo(SaveDataVersion version);
    VersionInfo(SaveDataVersion version, std::int64_t buildTimeStamp) : Version(version), BuildTimeStamp(buildTimeStamp) {}

    SaveDataVersion Version;
    std::int64_t BuildTimeStamp;  // seconds since 1970-01-01 00:00 UTC at the time of writing

    // "Version" first, then "BuildTimeStamp", numbers bare.
    std::string ToJson() const;
    // Throws std::runtime_error naming `source` when the text is not such an object ("Version" must
    // be a 32-bit integer; "BuildTimeStamp" is optional, 0 when absent).
    static VersionInfo FromJson(std::string_view text, std::string_view source);
};

}  // namespace lumo
