#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/report_data_creator.h"
#include "platform/sdk_capabilities.h"

namespace lumo {

// The analytics service of a platform without a native channel: every report document becomes one
// line of <data folder>/analytics.jsonl, appended and handed to the system at once. Once the file
// would grow past its size limit it moves to analytics.jsonl.1 (replacing an older one) and a new file
// starts, so the log keeps recent history without growing for ever. Reports never fail visibly: a
// file that cannot be written, or a report that cannot be built, is logged.
class AnalyticsLog final : public IShuShuDotEventCaller {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";
    static constexpr std::uintmax_t kDefaultMaxBytes = 4 * 1024 * 1024;

    AnalyticsLog() = default;
    // Writes to `file` (empty: the data folder's log), rolling it over at `maxBytes`.
    explicit AnalyticsLog(std::filesystem::path file, std::uintmax_t maxBytes = kDefaultMaxBytes)
        : _file(std::move(file)), _maxBytes(maxBytes) {}

    void ShuShuDotEvent(std::string_view eventName, std::string_view data, const ReportValue& value) override;
    void ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>& values) override;

    // Where the lines go; resolves (and makes) the data folder, so it may throw.
    std::filesystem::path File() const;

private:
    void Append(std::string_view eventName, const std::function<std::string()>& build);

    std::filesystem::path _file;
    std::uintmax_t _maxBytes = kDefaultMaxBytes;
    ReportDataCreator _reportDataCreator;
};

}  // namespace lumo
