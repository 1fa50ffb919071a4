/*
 * Converts the version stamp to and from its JSON text. FromJson checks type and range before
 * narrowing, and each failure is a runtime_error that starts with the source name.
 */
#include "persistence/version_info.h"

#include <chrono>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/core/date_time_extension.h"

namespace lumo {

VersionInfo::VersionInfo(SaveDataVersion version)
    : Version(version),
      BuildTimeStamp(framework::DateTimeExtension::ToTimeStamp(std::chrono::system_clock::now())) {}

std::string VersionInfo::ToJson() const {
    // The ordered type keeps insertion order; plain nlohmann::json sorts its keys and would put
    // "BuildTimeStamp" first.
    nlohmann::ordered_json doc;
    doc["Version"] = static_cast<std::int32_t>(Version);
    doc["BuildTimeStamp"] = BuildTimeStamp;
    return doc.dump();
}

VersionInfo VersionInfo::FromJson(std::string_view text, std::string_view source) {
    auto fail = [&](std::string_view what) {
        return std::runtime_error(std::string(source) + ": " + std::string(what));
    };
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) throw fail("not valid JSON");
    if (!doc.is_object()) throw fail("not a JSON object");
    auto version = doc.find("Version");
    if (version == doc.end()) throw fail("has no \"Version\"");
    // Unsigned values pass this test too, but 10.0 is a floating-point number and is refused.
    if (!version->is_number_integer()) throw fail("\"Version\" must be an integer");
    // An unsigned value above int64's range reads back negative through get<int64_t>, so check it apart.
    if (version->is_number_unsigned() && version->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())
        throw fail("\"Version\" is out of range");
    const std::int64_t v = version->get<std::int64_t>();
    // The parser stores non-negative numbers as unsigned, so those are settled above and this
    // stops negatives such as -3000000000.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw fail("\"Version\" is out of range");
    std::int64_t stamp = 0;
    if (auto it = doc.find("BuildTimeStamp"); it != doc.end()) {
        if (!it->is_number_integer()) throw fail("\"BuildTimeStamp\" must be an integer");
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw fail("\"BuildTimeStamp\" is out of range");
        stamp = it->get<std::int64_t>();
    }
    // Being in range does not make the version a registered one; Load compares it with the target.
    return VersionInfo(static_cast<SaveDataVersion>(v), stamp);
}

}  // namespace lumo
