/*
 * Copies fields between save objects by name and works out the start of a local day. CopyFieldFrom
 * walks the parent to collect its values and then the child to assign them, since a visitor sees
 * one object at a time. SaveDataV10 uses LocalDayStart for its fresh login stamp.
 */
#include "persistence/save_data.h"

#include <chrono>
#include <ctime>
#include <map>
#include <stdexcept>
#include <type_traits>

#include "framework/core/date_time_extension.h"
#include "persistence/save_fields.h"

namespace lumo {

void BaseSaveData::CopyFieldFrom(const BaseSaveData& parent, BaseSaveData& child) {
    std::map<std::string, SaveFieldValue, std::less<>> values;
    // The collecting visitor only reads, so walking the const parent is safe.
    ForEachField(const_cast<BaseSaveData&>(parent), [&](std::string_view name, auto& v) {
        values.insert_or_assign(std::string(name), SaveFieldValue(v));
    });
    ForEachField(child, [&](std::string_view name, auto& v) {
        auto it = values.find(name);
        if (it == values.end()) return;
        using T = std::remove_cvref_t<decltype(v)>;
        // Types must match exactly, with no conversion. Fields visited before a mismatch have
        // already been assigned when this throws.
        const T* source = std::get_if<T>(&it->second);
        if (!source) {
            throw std::invalid_argument("CopyFieldFrom: field " + std::string(name) + " of " +
                                        std::string(parent.ClassName()) + " has another type in " +
                                        std::string(child.ClassName()));
        }
        v = *source;
    });
}

std::int64_t LocalDayStart(std::int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) throw std::runtime_error("LocalDayStart: time stamp out of range");
    // Clearing the time of day turns 15:30:20 into 00:00:00 of the same local date, which mktime
    // converts back to UTC seconds.
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // let the library decide whether midnight fell in summer time
    std::time_t midnight = std::mktime(&local);
    if (midnight == static_cast<std::time_t>(-1)) throw std::runtime_error("LocalDayStart: no local midnight");
    return static_cast<std::int64_t>(midnight);
}

// Rounding down gives the same stamp at any moment of one local day.
void SaveDataV10::InitData() {
    LastLoginDayStamp = LocalDayStart(framework::DateTimeExtension::ToTimeStamp(std::chrono::system_clock::now()));
}

}  // namespace lumo
