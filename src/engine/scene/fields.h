/*
 * Declares one visitor interface through which a component lists its fields once and has them
 * either loaded or saved. A component's Fields method calls Field with a name and a reference to
 * its member; the visitor passed in decides which way the value goes. Copying a node chains the
 * two: a writer collects the fields of the source, then a reader over the writer's result fills
 * the new component.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace engine {

// Walks a component's serialised fields; reading from and writing to JSON are the two directions.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    // The references are non-const because the same call serves both directions. They also bind to
    // exactly these types, so an enum or unsigned member needs a local variable of a listed type,
    // copied back after the call. A new overload must be implemented in both the reader and the
    // writer, as all of them are pure virtual.
    virtual void Field(std::string_view name, bool& v) = 0;
    virtual void Field(std::string_view name, int& v) = 0;
    virtual void Field(std::string_view name, float& v) = 0;
    virtual void Field(std::string_view name, double& v) = 0;
    virtual void Field(std::string_view name, std::string& v) = 0;
    virtual void Field(std::string_view name, glm::vec2& v) = 0;
    virtual void Field(std::string_view name, glm::vec3& v) = 0;
    virtual void Field(std::string_view name, glm::vec4& v) = 0;
    virtual void Field(std::string_view name, glm::quat& v) = 0;
    virtual void Field(std::string_view name, std::vector<int>& v) = 0;
    virtual void Field(std::string_view name, std::vector<float>& v) = 0;
    virtual void Field(std::string_view name, std::vector<std::string>& v) = 0;
    virtual void Field(std::string_view name, std::vector<glm::vec3>& v) = 0;
    virtual void Field(std::string_view name, std::vector<glm::vec4>& v) = 0;
    // Structured data (a material, a list of materials) kept as it stands in the file.
    virtual void Field(std::string_view name, nlohmann::json& v) = 0;
};

// Reads fields present in a JSON object; absent fields keep their values. A value of the wrong
// type throws std::invalid_argument naming the field.
class JsonFieldReader final : public FieldVisitor {
public:
    explicit JsonFieldReader(const nlohmann::json& object) : object_(object) {}
    void Field(std::string_view name, bool& v) override;
    void Field(std::string_view name, int& v) override;
    void Field(std::string_view name, float& v) override;
    void Field(std::string_view name, double& v) override;
    void Field(std::string_view name, std::string& v) override;
    void Field(std::string_view name, glm::vec2& v) override;
    void Field(std::string_view name, glm::vec3& v) override;
    void Field(std::string_view name, glm::vec4& v) override;
    void Field(std::string_view name, glm::quat& v) override;
    void Field(std::string_view name, std::vector<int>& v) override;
    void Field(std::string_view name, std::vector<float>& v) override;
    void Field(std::string_view name, std::vector<std::string>& v) override;
    void Field(std::string_view name, std::vector<glm::vec3>& v) override;
    void Field(std::string_view name, std::vector<glm::vec4>& v) override;
    void Field(std::string_view name, nlohmann::json& v) override;

private:
    const nlohmann::json* Find(std::string_view name) const;
    // Held by reference, not copied: the JSON must outlive the reader, so a temporary must not be
    // passed to the constructor.
    const nlohmann::json& object_;
};

// Collects the visited fields into a JSON object that it owns. The visited variables are read, not
// changed, despite the non-const references.
class JsonFieldWriter final : public FieldVisitor {
public:
    // Refers to the writer's own object, so a reader built on it is valid while the writer lives.
    nlohmann::json& result() { return object_; }
    void Field(std::string_view name, bool& v) override;
    void Field(std::string_view name, int& v) override;
    void Field(std::string_view name, float& v) override;
    void Field(std::string_view name, double& v) override;
    void Field(std::string_view name, std::string& v) override;
    void Field(std::string_view name, glm::vec2& v) override;
    void Field(std::string_view name, glm::vec3& v) override;
    void Field(std::string_view name, glm::vec4& v) override;
    void Field(std::string_view name, glm::quat& v) override;
    void Field(std::string_view name, std::vector<int>& v) override;
    void Field(std::string_view name, std::vector<float>& v) override;
    void Field(std::string_view name, std::vector<std::string>& v) override;
    void Field(std::string_view name, std::vector<glm::vec3>& v) override;
    void Field(std::string_view name, std::vector<glm::vec4>& v) override;
    void Field(std::string_view name, nlohmann::json& v) override;

private:
    // Starts as an object rather than null, so a component without fields still yields {}.
    nlohmann::json object_ = nlohmann::json::object();
};

}  // namespace engine
