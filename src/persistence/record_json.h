#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumo {

// Stored records keep their keys in field declaration order, so every record uses ordered JSON.
using Json = nlohmann::ordered_json;

// A stored record whose text parses but holds a value of the wrong type or shape.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace record_json {

// A 32-bit float as the shortest decimal that reads back as the same float, so 0.1f is written as
// 0.1 and not as the double 0.10000000149011612.
double StoredFloat(float value);

// The member `name` of `object`, or nullptr when the key is missing.
const Json* Find(const Json& object, std::string_view name);

// Throws RecordError naming `what` unless `value` is a JSON object.
void RequireObject(const Json& value, std::string_view what);

// Each reads member `name` of `object` into `field`. A missing key leaves the field as it is (the
// record's default); a value of another type, or a number out of the field's range, throws
// RecordError naming the key.
void Read(const Json& object, std::string_view name, std::string& field);
void Read(const Json& object, std::string_view name, bool& field);
void Read(const Json& object, std::string_view name, std::int32_t& field);
void Read(const Json& object, std::string_view name, float& field);

// How a JSON value is named in error messages ("a string", "an array", ...).
std::string Describe(const Json& value);

}  // namespace record_json
}  // namespace lumo
