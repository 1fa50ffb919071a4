/*
 * Passes each report on to the VantorSdk singleton; separate overloads for text, integer and float
 * keep the value's type on its way into the report.
 */
#include "platform/report_manager.h"

#include "platform/vantor_sdk.h"

namespace lumo {

void ReportManager::Send(std::string_view eventName, std::string_view field, std::string_view value) {
    VantorSdk::Instance().DotEvent(eventName, field, value);
}

void ReportManager::Send(std::string_view eventName, std::string_view field, std::int32_t value) {
    VantorSdk::Instance().DotEvent(eventName, field, value);
}

void ReportManager::Send(std::string_view eventName, std::string_view field, float value) {
    VantorSdk::Instance().DotEvent(eventName, field, value);
}

}  // namespace lumo
