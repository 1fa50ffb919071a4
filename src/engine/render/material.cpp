/*
 * Holds a material's properties in four separate tables (floats, colours, vectors, texture slots)
 * keyed by name, and converts them from and to JSON. Setters add or overwrite an entry, while
 * getters throw when the name is absent from their table. Reading is strict: a wrong type or an
 * unknown member raises an AssetError that names the source and the place in it. Writing produces
 * the same layout that reading accepts.
 */
#include "engine/render/material.h"

#include <stdexcept>

#include "engine/assets/asset_error.h"

namespace engine {

using nlohmann::json;

namespace {

// Looks up by view first, so a std::string key is built only when the property is new.
template <class MapT, class V>
void Put(MapT& map, std::string_view property, V value) {
    if (auto it = map.find(property); it != map.end())
        it->second = std::move(value);
    else
        map.emplace(std::string(property), std::move(value));
}

// Checks JSON types on behalf of FromJson. Each method takes the path of the value it reads, so an
// error can point at it. It holds only a view of the source name, which must outlive the reader.
struct Reader {
    std::string_view source;

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw AssetError(std::string(source) + ": " + where + ": " + what);
    }
    float Number(const json& j, const std::string& where) const {
        if (!j.is_number()) Fail(where, "expected a number, got " + std::string(j.type_name()));
        return j.get<float>();
    }
    glm::vec4 Vec4(const json& j, const std::string& where) const {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4))
            Fail(where, "expected an array of 3 or 4 numbers");
        // Starts at 1 so that a three-number array leaves w at 1: [0.2, 0.4, 0.6] becomes (0.2,
        // 0.4, 0.6, 1). The element index joins the path, so a bad third number is reported as,
        // say, "colors.tint[2]".
        glm::vec4 v{1.0f};
        for (std::size_t i = 0; i < j.size(); ++i) v[static_cast<int>(i)] = Number(j[i], where + "[" + std::to_string(i) + "]");
        return v;
    }
    glm::vec2 Vec2(const json& j, const std::string& where) const {
        if (!j.is_array() || j.size() != 2) Fail(where, "expected an array of 2 numbers");
        return {Number(j[0], where + "[0]"), Number(j[1], where + "[1]")};
    }
    // Hands back the same reference so callers can loop over the result's items() directly; a copy
    // would be destroyed before the loop used it.
    const json& Object(const json& j, const std::string& where) const {
        if (!j.is_object()) Fail(where, "expected an object, got " + std::string(j.type_name()));
        return j;
    }
};

json ToArray(const glm::vec4& v) { return json::array({v.x, v.y, v.z, v.w}); }

}  // namespace

// Always throws. The getters depend on that, since they dereference their iterator right after the
// call.
void Material::ThrowMissing(std::string_view kind, std::string_view property) const {
    throw std::out_of_range("material \"" + name_ + "\" has no " + std::string(kind) + " property \"" +
                            std::string(property) + "\"");
}

void Material::SetFloat(std::string_view property, float value) { Put(floats_, property, value); }
float Material::GetFloat(std::string_view property) const {
    auto it = floats_.find(property);
    if (it == floats_.end()) ThrowMissing("float", property);
    return it->second;
}
void Material::SetColor(std::string_view property, const glm::vec4& value) { Put(colors_, property, value); }
glm::vec4 Material::GetColor(std::string_view property) const {
    auto it = colors_.find(property);
    if (it == colors_.end()) ThrowMissing("colour", property);
    return it->second;
}
void Material::SetVector(std::string_view property, const glm::vec4& value) { Put(vectors_, property, value); }
glm::vec4 Material::GetVector(std::string_view property) const {
    auto it = vectors_.find(property);
    if (it == vectors_.end()) ThrowMissing("vector", property);
    return it->second;
}
// Replacing the texture name of an existing slot keeps its offset and scale; a new slot starts
// with the defaults for both.
void Material::SetTexture(std::string_view property, std::string textureName) {
    if (auto it = textures_.find(property); it != textures_.end())
        it->second.texture = std::move(textureName);
    else
        textures_.emplace(std::string(property), TextureSlot{std::move(textureName)});
}
const Material::TextureSlot& Material::GetTextureSlot(std::string_view property) const {
    auto it = textures_.find(property);
    if (it == textures_.end()) ThrowMissing("texture", property);
    return it->second;
}
const std::string& Material::GetTexture(std::string_view property) const { return GetTextureSlot(property).texture; }
// An offset may be set before any texture: the slot is then created with an empty texture name,
// which makes HasTexture-style lookups find the property from then on.
void Material::SetTextureOffset(std::string_view property, const glm::vec2& offset) {
    if (!textures_.contains(property)) SetTexture(property, {});
    textures_.find(property)->second.offset = offset;
}
glm::vec2 Material::GetTextureOffset(std::string_view property) const { return GetTextureSlot(property).offset; }
// Creates a missing slot in the same way as SetTextureOffset.
void Material::SetTextureScale(std::string_view property, const glm::vec2& scale) {
    if (!textures_.contains(property)) SetTexture(property, {});
    textures_.find(property)->second.scale = scale;
}

// The tables are independent, so one name can exist as several kinds at once; a match in any of
// them is enough.
bool Material::HasProperty(std::string_view property) const {
    return HasFloat(property) || HasColor(property) || HasVector(property) || HasTexture(property);
}

// Every section is optional, and an empty object gives a material without properties. The material
// is built locally, so a failure part way through leaves the caller with nothing half-filled.
Material Material::FromJson(const json& j, std::string name, std::string_view source) {
    const Reader r{source};
    r.Object(j, "material");
    Material m(std::move(name));
    for (auto& [key, value] : j.items()) {
        if (key == "floats") {
            for (auto& [p, v] : r.Object(value, key).items()) m.SetFloat(p, r.Number(v, key + "." + p));
        } else if (key == "colors") {
            for (auto& [p, v] : r.Object(value, key).items()) m.SetColor(p, r.Vec4(v, key + "." + p));
        } else if (key == "vectors") {
            // Vectors go through the same reader as colours, so three numbers are accepted here
            // too and w becomes 1.
            for (auto& [p, v] : r.Object(value, key).items()) m.SetVector(p, r.Vec4(v, key + "." + p));
        } else if (key == "textures") {
            for (auto& [p, v] : r.Object(value, key).items()) {
                const std::string where = key + "." + p;
                // Members left out of the JSON keep the slot's default values.
                TextureSlot slot;
                for (auto& [field, fv] : r.Object(v, where).items()) {
                    if (field == "texture") {
                        if (!fv.is_string()) r.Fail(where + ".texture", "expected a string");
                        slot.texture = fv.get<std::string>();
                    } else if (field == "offset") {
                        slot.offset = r.Vec2(fv, where + ".offset");
                    } else if (field == "scale") {
                        slot.scale = r.Vec2(fv, where + ".scale");
                    } else {
                        r.Fail(where, "unknown member \"" + field + "\"");
                    }
                }
                // Stores the whole slot at once, where SetTexture would carry over only the name.
                m.textures_.insert_or_assign(p, std::move(slot));
            }
        } else {
            r.Fail("material", "unknown member \"" + key + "\"");
        }
    }
    return m;
}

// A section appears only when its table has entries, because j["floats"] and the others are
// created on first use. The name is not written; FromJson receives it as an argument. Colours and
// vectors come out with four numbers even if they were read from three.
json Material::ToJson() const {
    json j = json::object();
    for (auto& [p, v] : floats_) j["floats"][p] = v;
    for (auto& [p, v] : colors_) j["colors"][p] = ToArray(v);
    for (auto& [p, v] : vectors_) j["vectors"][p] = ToArray(v);
    // In the braces, a list made up of pairs that start with a string becomes a JSON object, while
    // the inner lists of two numbers become arrays, which is the form Vec2 reads.
    for (auto& [p, s] : textures_)
        j["textures"][p] = {{"texture", s.texture}, {"offset", {s.offset.x, s.offset.y}}, {"scale", {s.scale.x, s.scale.y}}};
    return j;
}

}  // namespace engine
