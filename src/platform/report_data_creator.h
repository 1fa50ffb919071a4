#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk_capabilities.h"

namespace lumo {

// Builds the analytics report document {"eventName": "...", "data": {field: value, ...}}, members
// in that order and the pairs of "data" in the order given. Integers stay JSON integers, floats
// JSON numbers, text JSON strings. Both objects are refilled per report.
class ReportDataCreator {
public:
    // An empty or blank `fieldName` leaves "data" empty.
    std::string CreateReportJson(std::string_view eventName, std::string_view fieldName, const ReportValue& value);
    // `keyValues` is key, value, key, value...; a key is its entry's text. An odd count throws
    // std::invalid_argument, since the last key would have no value.
    std::string CreateReportJson(std::string_view eventName, const std::vector<ReportArg>& keyValues);
    // Only the "data" object of the field form.
    std::string CreateDataReportJson(std::string_view fieldName, const ReportValue& value);

private:
    void FillData(std::string_view fieldName, const ReportValue& value);

    // Ordered: the receiving side reads the document as written, "eventName" first.
    nlohmann::ordered_json Result = nlohmann::ordered_json::object();
    nlohmann::ordered_json Data = nlohmann::ordered_json::object();
};

}  // namespace lumo
