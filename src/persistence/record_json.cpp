/*
 * Reads typed fields out of JSON records and reports wrong types and ranges as RecordError. The
 * Read overloads share one path: find the member, return if it is missing, check the type, and
 * assign last, so a rejected value leaves the field untouched. StoredFloat serves the opposite
 * direction and prepares a float for being written.
 */
#include "persistence/record_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lumo::record_json {

namespace {

[[noreturn]] void WrongType(std::string_view name, const Json& value, std::string_view wanted) {
    throw RecordError("\"" + std::string(name) + "\" holds " + Describe(value) + ", not " + std::string(wanted));
}

}  // namespace

// Without a precision, to_chars gives the fewest digits that identify the float; parsing them as a
// double gives the double nearest to that short decimal. Infinities and NaN are returned
// unchanged.
double StoredFloat(float value) {
    if (!std::isfinite(value)) return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = value;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

// The pointer refers into `object` and holds only while that is alive and unmodified. A value that
// is not an object also gives nullptr, which looks like a missing key, so call RequireObject first
// where that matters.
const Json* Find(const Json& object, std::string_view name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

void RequireObject(const Json& value, std::string_view what) {
    if (!value.is_object()) throw RecordError(std::string(what) + " holds " + Describe(value) + ", not an object");
}

void Read(const Json& object, std::string_view name, std::string& field) {
    const Json* value = Find(object, name);
    if (value == nullptr) return;
    if (!value->is_string()) WrongType(name, *value, "a string");
    field = value->get<std::string>();
}

void Read(const Json& object, std::string_view name, bool& field) {
    const Json* value = Find(object, name);
    if (value == nullptr) return;
    if (!value->is_boolean()) WrongType(name, *value, "true or false");
    field = value->get<bool>();
}

void Read(const Json& object, std::string_view name, std::int32_t& field) {
    const Json* value = Find(object, name);
    if (value == nullptr) return;
    using Limits = std::numeric_limits<std::int32_t>;
    // Unsigned values must be handled before the signed check, which accepts them too. Read as
    // int64, 18446744073709551615 would turn into -1 and pass the range test.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max()))
            throw RecordError("\"" + std::string(name) + "\" is out of the 32-bit integer range");
        field = static_cast<std::int32_t>(v);
        return;
    }
    // A number with a fraction part in its text, even 3.0, is a float to the JSON library and is
    // refused here.
    if (!value->is_number_integer()) WrongType(name, *value, "an integer");
    const auto v = value->get<std::int64_t>();
    if (v < Limits::min() || v > Limits::max())
        throw RecordError("\"" + std::string(name) + "\" is out of the 32-bit integer range");
    field = static_cast<std::int32_t>(v);
}

void Read(const Json& object, std::string_view name, float& field) {
    const Json* value = Find(object, name);
    if (value == nullptr) return;
    if (!value->is_number()) WrongType(name, *value, "a number");
    const double v = value->get<double>();
    // Checked while still a double, because converting a value such as 1e39 to float is undefined.
    // Integers are accepted by this overload.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw RecordError("\"" + std::string(name) + "\" is out of the 32-bit float range");
    field = static_cast<float>(v);
}

std::string Describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a fractional number";
        default: return "an unusual value";
    }
}

}  // namespace lumo::record_json
