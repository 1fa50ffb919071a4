/*
 * Builds the JSON text for event reports from a name and typed values. The public methods fill
 * Data, two of them wrap it in Result beside the event name, and the text comes from Dump. Data
 * and Result are members that the calls rebuild, so one creator must not be used from two threads
 * at once.
 */
#include "platform/report_data_creator.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace lumo {

namespace {

// Empty text is blank too. The unsigned char parameter matters: isspace is undefined for most
// negative values.
bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

nlohmann::ordered_json ToJson(const auto& variant) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, variant);
}

// A string is taken as it is, since dump would put quotes round it; a number 3 becomes "3".
std::string KeyText(const ReportArg& arg) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>)
                return v;
            else if constexpr (std::is_same_v<V, bool>)
                return v ? "true" : "false";
            else
                return nlohmann::json(v).dump();
        },
        arg);
}

// Song names come from outside: bytes that are not UTF-8 are replaced rather than thrown on.
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void ReportDataCreator::FillData(std::string_view fieldName, const ReportValue& value) {
    Data = nlohmann::ordered_json::object();
    // A blank name leaves Data as {}, and the value is dropped.
    if (!IsBlank(fieldName)) Data[std::string(fieldName)] = ToJson(value);
}

std::string ReportDataCreator::CreateReportJson(std::string_view eventName, std::string_view fieldName,
                                                const ReportValue& value) {
    FillData(fieldName, value);
    Result = nlohmann::ordered_json::object();
    Result["eventName"] = std::string(eventName);
    Result["data"] = Data;
    return Dump(Result);
}

std::string ReportDataCreator::CreateReportJson(std::string_view eventName, const std::vector<ReportArg>& keyValues) {
    if (keyValues.size() % 2 != 0)
        throw std::invalid_argument("report \"" + std::string(eventName) + "\": the key \"" +
                                    KeyText(keyValues.back()) + "\" has no value");
    Data = nlohmann::ordered_json::object();
    // A repeated key keeps its first place and takes the last value.
    for (std::size_t i = 0; i < keyValues.size(); i += 2) Data[KeyText(keyValues[i])] = ToJson(keyValues[i + 1]);
    Result = nlohmann::ordered_json::object();
    Result["eventName"] = std::string(eventName);
    Result["data"] = Data;
    return Dump(Result);
}

// Gives the data object alone, with no event name; Result keeps what it had.
std::string ReportDataCreator::CreateDataReportJson(std::string_view fieldName, const ReportValue& value) {
    FillData(fieldName, value);
    return Dump(Data);
}

}  // namespace lumo
