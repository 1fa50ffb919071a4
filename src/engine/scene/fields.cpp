/*
 * Moves named values between C++ variables and one JSON object. The reader looks a name up, checks
 * the JSON type and then assigns, while the writer stores the variable under its name in the shape
 * the reader accepts. Node::CopyInto depends on that round trip to copy a component's fields, so a
 * change to the shape of one type has to be made on both sides. Apart from the JSON object,
 * nothing is kept from one field to the next.
 */
#include "engine/scene/fields.h"

#include <stdexcept>

namespace engine {

using nlohmann::json;

namespace {

[[noreturn]] void Wrong(std::string_view name, const char* expected) {
    throw std::invalid_argument("field \"" + std::string(name) + "\" must be " + expected);
}

// Integers count as numbers too, so 3 and 3.0 both read as 3.0f.
float Number(std::string_view name, const json& j) {
    if (!j.is_number()) Wrong(name, "a number");
    return j.get<float>();
}

template <int N>
void Numbers(std::string_view name, const json& j, float* out) {
    // The length must match exactly: [1, 2] is refused for a 3-number field rather than padded
    // with a zero.
    if (!j.is_array() || j.size() != N) Wrong(name, N == 2 ? "an array of 2 numbers" : N == 3 ? "an array of 3 numbers" : "an array of 4 numbers");
    // Elements are written as they are checked, so for [1, "a", 3] out[0] is already 1 when the
    // throw comes.
    for (int i = 0; i < N; ++i) out[i] = Number(name, j[i]);
}

}  // namespace

// The pointer leads into object_ and lasts as long as that JSON stays unchanged. A key holding
// null still counts as present, so the typed overloads throw for it instead of keeping the old
// value.
const json* JsonFieldReader::Find(std::string_view name) const {
    auto it = object_.find(name);
    return it == object_.end() ? nullptr : &*it;
}

void JsonFieldReader::Field(std::string_view name, bool& v) {
    if (auto* j = Find(name)) {
        if (!j->is_boolean()) Wrong(name, "true or false");
        v = j->get<bool>();
    }
}
void JsonFieldReader::Field(std::string_view name, int& v) {
    if (auto* j = Find(name)) {
        // A number written with a fraction part is refused, even 2.0, because JSON parsing stores
        // it as floating point.
        if (!j->is_number_integer()) Wrong(name, "an integer");
        v = j->get<int>();
    }
}
void JsonFieldReader::Field(std::string_view name, float& v) {
    if (auto* j = Find(name)) v = Number(name, *j);
}
void JsonFieldReader::Field(std::string_view name, double& v) {
    if (auto* j = Find(name)) {
        if (!j->is_number()) Wrong(name, "a number");
        v = j->get<double>();
    }
}
void JsonFieldReader::Field(std::string_view name, std::string& v) {
    if (auto* j = Find(name)) {
        if (!j->is_string()) Wrong(name, "a string");
        v = j->get<std::string>();
    }
}
void JsonFieldReader::Field(std::string_view name, glm::vec2& v) {
    // Passing &v.x lets Numbers fill the vector in place, which relies on glm keeping the
    // components next to each other in memory.
    if (auto* j = Find(name)) Numbers<2>(name, *j, &v.x);
}
void JsonFieldReader::Field(std::string_view name, glm::vec3& v) {
    if (auto* j = Find(name)) Numbers<3>(name, *j, &v.x);
}
void JsonFieldReader::Field(std::string_view name, glm::vec4& v) {
    if (auto* j = Find(name)) Numbers<4>(name, *j, &v.x);
}
void JsonFieldReader::Field(std::string_view name, glm::quat& v) {
    if (auto* j = Find(name)) {
        float xyzw[4];
        Numbers<4>(name, *j, xyzw);
        // JSON holds x, y, z, w but the glm::quat constructor takes w first: [0, 0, 0, 1] becomes
        // quat(1, 0, 0, 0), the identity. The temporary array also leaves v untouched when an
        // element is wrong.
        v = glm::quat(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
    }
}
void JsonFieldReader::Field(std::string_view name, std::vector<int>& v) {
    if (auto* j = Find(name)) {
        if (!j->is_array()) Wrong(name, "an array of integers");
        // The list in the file replaces the old contents instead of adding to them. If a later
        // element is wrong, v keeps the elements read before it.
        v.clear();
        for (auto& e : *j) {
            if (!e.is_number_integer()) Wrong(name, "an array of integers");
            v.push_back(e.get<int>());
        }
    }
}
void JsonFieldReader::Field(std::string_view name, std::vector<float>& v) {
    if (auto* j = Find(name)) {
        if (!j->is_array()) Wrong(name, "an array of numbers");
        v.clear();
        for (auto& e : *j) v.push_back(Number(name, e));
    }
}
void JsonFieldReader::Field(std::string_view name, std::vector<std::string>& v) {
    if (auto* j = Find(name)) {
        if (!j->is_array()) Wrong(name, "an array of strings");
        v.clear();
        for (auto& e : *j) {
            if (!e.is_string()) Wrong(name, "an array of strings");
            v.push_back(e.get<std::string>());
        }
    }
}
void JsonFieldReader::Field(std::string_view name, std::vector<glm::vec3>& v) {
    if (auto* j = Find(name)) {
        if (!j->is_array()) Wrong(name, "an array of 3-number arrays");
        v.clear();
        for (auto& e : *j) {
            glm::vec3 x;
            Numbers<3>(name, e, &x.x);
            v.push_back(x);
        }
    }
}
void JsonFieldReader::Field(std::string_view name, std::vector<glm::vec4>& v) {
    if (auto* j = Find(name)) {
        if (!j->is_array()) Wrong(name, "an array of 4-number arrays");
        v.clear();
        for (auto& e : *j) {
            glm::vec4 x;
            Numbers<4>(name, e, &x.x);
            v.push_back(x);
        }
    }
}

// Writing the same name twice keeps the later value, since operator[] finds the existing key.
void JsonFieldWriter::Field(std::string_view name, bool& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, int& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, float& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, double& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, std::string& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, glm::vec2& v) { object_[std::string(name)] = {v.x, v.y}; }
void JsonFieldWriter::Field(std::string_view name, glm::vec3& v) { object_[std::string(name)] = {v.x, v.y, v.z}; }
void JsonFieldWriter::Field(std::string_view name, glm::vec4& v) {
    object_[std::string(name)] = {v.x, v.y, v.z, v.w};
}
void JsonFieldWriter::Field(std::string_view name, glm::quat& v) {
    // Same x, y, z, w order as the reader expects, with w last.
    object_[std::string(name)] = {v.x, v.y, v.z, v.w};
}
void JsonFieldWriter::Field(std::string_view name, std::vector<int>& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, std::vector<float>& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, std::vector<std::string>& v) { object_[std::string(name)] = v; }
void JsonFieldWriter::Field(std::string_view name, std::vector<glm::vec3>& v) {
    // Starting from an explicit array makes an empty vector come out as [], which the reader
    // accepts; a default json would be null and be refused.
    json a = json::array();
    for (auto& x : v) a.push_back({x.x, x.y, x.z});
    object_[std::string(name)] = std::move(a);
}
void JsonFieldReader::Field(std::string_view name, json& v) {
    // No type check here: whatever stands under the name is copied whole, null included.
    if (auto* j = Find(name)) v = *j;
}

void JsonFieldWriter::Field(std::string_view name, json& v) { object_[std::string(name)] = v; }

void JsonFieldWriter::Field(std::string_view name, std::vector<glm::vec4>& v) {
    json a = json::array();
    for (auto& x : v) a.push_back({x.x, x.y, x.z, x.w});
    object_[std::string(name)] = std::move(a);
}

}  // namespace engine
