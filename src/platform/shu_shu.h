#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/sdk_capabilities.h"

namespace lumo {

// The analytics channel: forwards events to its caller (the native channel, or the local log).
class ShuShu {
public:
    explicit ShuShu(std::shared_ptr<IShuShuDotEventCaller> caller) : Caller(std::move(caller)) {}

    // An empty text value is sent as the integer 1: a report without a value counts one occurrence.
    void DotEvent(std::string_view eventName, std::string_view field, const ReportValue& value);
    void DotEvent(std::string_view eventName, const std::vector<ReportArg>& keyValues);

    std::shared_ptr<IShuShuDotEventCaller> Caller;
};

}  // namespace lumo
