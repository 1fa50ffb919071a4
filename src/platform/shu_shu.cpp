/*
 * Forwards events to Caller, dropping them while it is null, and fills in a count for reports
 * without a value.
 */
#include "platform/shu_shu.h"

namespace lumo {

void ShuShu::DotEvent(std::string_view eventName, std::string_view field, const ReportValue& value) {
    if (!Caller) return;
    // Only text can count as missing; an integer 0 goes out unchanged.
    if (const auto* text = std::get_if<std::string>(&value); text && text->empty()) {
        Caller->ShuShuDotEvent(eventName, field, ReportValue(std::int32_t{1}));
        return;
    }
    Caller->ShuShuDotEvent(eventName, field, value);
}

void ShuShu::DotEvent(std::string_view eventName, const std::vector<ReportArg>& keyValues) {
    if (Caller) Caller->ShuShuDotEvent(eventName, keyValues);
}

}  // namespace lumo
