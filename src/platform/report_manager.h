#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/singleton.h"
#include "platform/report_events.h"

namespace lumo {

// A field is a member of one of the field enumerations, or any text.
template <class F>
concept ReportField = std::convertible_to<F, std::string_view> || requires(F f) {
    { ReportName(f) } -> std::convertible_to<std::string>;
};

// Turns the game's analytics events into named events and hands them to the SDK facade. A report
// without a value counts one occurrence. Nothing is reported when the facade has no analytics.
class ReportManager final : public framework::Singleton<ReportManager> {
public:
    template <ReportField F>
    void ReportData(ReportEvent reportEvent, const F& name) {
        Send(ReportName(reportEvent), FieldText(name), std::string_view{});
    }
    template <ReportField F>
    void ReportData(ReportEvent reportEvent, const F& name, std::string_view value) {
        Send(ReportName(reportEvent), FieldText(name), value);
    }
    template <ReportField F>
    void ReportData(ReportEvent reportEvent, const F& name, std::int32_t value) {
        Send(ReportName(reportEvent), FieldText(name), value);
    }
    template <ReportField F>
    void ReportData(ReportEvent reportEvent, const F& name, float value) {
        Send(ReportName(reportEvent), FieldText(name), value);
    }

private:
    friend class framework::Singleton<ReportManager>;
    ReportManager() = default;

    template <class F>
    static std::string FieldText(const F& name) {
        if constexpr (std::convertible_to<F, std::string_view>)
            return std::string(std::string_view(name));
        else
            return ReportName(name);
    }

    static void Send(std::string_view eventName, std::string_view field, std::string_view value);
    static void Send(std::string_view eventName, std::string_view field, std::int32_t value);
    static void Send(std::string_view eventName, std::string_view field, float value);
};

}  // namespace lumo
