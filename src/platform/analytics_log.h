#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/report_data_creator.h"
#include "platform/sdk_capabilities.h"

namespace lumo {

// The analytics service of a platform without a native channel: every report document becomes one
// line of <data folder>/analytics.jsonl, appended and handed to the system at once. Reports never
// fail visibly: a file that cannot be written, or a report that cannot be built, is logged.
class AnalyticsLog final : public IShuShuDotEventCaller {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";

    AnalyticsLog() = default;
    // Writes to `file` instead of the data folder's log.
    explicit AnalyticsLog(std::filesystem::path file) : _file(std::move(file)) {}

    void ShuShuDotEvent(std::string_view eventName, std::string_view data, const ReportValue& value) override;
    void ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>& values) override;

    // Where the lines go; resolves (and makes) the data folder, so it may throw.
    std::filesystem::path File() const;

private:
    void Append(std::string_view eventName, const std::function<std::string()>& build);

    std::filesystem::path _file;
    ReportDataCreator _reportDataCreator;
};

}  // namespace lumo
