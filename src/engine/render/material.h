#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine {

// A material's data: a name and named shader properties ("_Color", "_EmissionColor", "_MainTex",
// "_Alpha", "_Tint", ...). Headless builds keep the data and draw nothing; tests read it back.
//
// Getters of a property the material does not have throw std::out_of_range naming both.
class Material {
public:
    // A texture slot: the texture's asset name and its placement on the mesh.
    struct TextureSlot {
        std::string texture;
        glm::vec2 offset{0.0f};
        glm::vec2 scale{1.0f};
        bool operator==(const TextureSlot&) const = default;
    };

    Material() = default;
    explicit Material(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }  // reuses the name's storage

    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    void SetColor(std::string_view property, const glm::vec4& value);
    glm::vec4 GetColor(std::string_view property) const;
    void SetVector(std::string_view property, const glm::vec4& value);
    glm::vec4 GetVector(std::string_view property) const;
    void SetTexture(std::string_view property, std::string textureName);
    const std::string& GetTexture(std::string_view property) const;
    // Offset and scale of an existing texture slot; a slot is made (with no texture) when missing.
    void SetTextureOffset(std::string_view property, const glm::vec2& offset);
    glm::vec2 GetTextureOffset(std::string_view property) const;
    void SetTextureScale(std::string_view property, const glm::vec2& scale);
    const TextureSlot& GetTextureSlot(std::string_view property) const;

    // Whether any of the four maps holds the property.
    bool HasProperty(std::string_view property) const;
    bool HasFloat(std::string_view property) const { return floats_.contains(property); }
    bool HasColor(std::string_view property) const { return colors_.contains(property); }
    bool HasVector(std::string_view property) const { return vectors_.contains(property); }
    bool HasTexture(std::string_view property) const { return textures_.contains(property); }

    // The material file:
    //   {"floats": {"_Alpha": 1}, "colors": {"_Color": [r, g, b, a]}, "vectors": {"_Tint": [x, y, z, w]},
    //    "textures": {"_MainTex": {"texture": "runner_body", "offset": [u, v], "scale": [u, v]}}}
    // Every member is optional; colours and vectors take 3 or 4 numbers (a missing fourth is 1).
    // Unknown members and wrong types throw AssetError naming `source` and the member.
    static Material FromJson(const nlohmann::json& json, std::string name, std::string_view source);
    nlohmann::json ToJson() const;

    bool operator==(const Material&) const = default;

private:
    template <class V>
    using Map = std::map<std::string, V, std::less<>>;
    [[noreturn]] void ThrowMissing(std::string_view kind, std::string_view property) const;

    std::string name_;
    Map<float> floats_;
    Map<glm::vec4> colors_;
    Map<glm::vec4> vectors_;
    Map<TextureSlot> textures_;
};

}  // namespace engine
