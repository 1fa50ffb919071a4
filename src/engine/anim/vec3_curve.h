#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class CurveInterpolation { Linear, Hermite };

struct Vec3Key {
    float time = 0.0f;
    glm::vec3 value{0.0f};
    glm::vec3 inTangent{0.0f};   // slope arriving at the key, per second
    glm::vec3 outTangent{0.0f};  // slope leaving the key, per second
};

// A keyframed vector over clip time. Hermite curves use each key's tangents; keys added without
// tangents get smooth ones (the slope between their neighbours, flat at the ends). Before the
// first key the curve holds the first value, after the last key the last one.
class Vec3Curve {
public:
    explicit Vec3Curve(CurveInterpolation interpolation = CurveInterpolation::Hermite)
        : interpolation_(interpolation) {}

    // Inserts in time order (a key at an existing time replaces it) and re-smooths the tangents.
    // A non-finite time or value throws std::invalid_argument.
    Vec3Curve& Key(float time, const glm::vec3& value);
    // Inserts with the given tangents, which are kept as they are.
    Vec3Curve& Key(const Vec3Key& key);

    glm::vec3 Evaluate(float time) const;
    const std::vector<Vec3Key>& keys() const { return keys_; }
    CurveInterpolation interpolation() const { return interpolation_; }
    bool empty() const { return keys_.empty(); }

private:
    void Insert(const Vec3Key& key, bool smooth);
    void Smooth();

    CurveInterpolation interpolation_;
    std::vector<Vec3Key> keys_;
    std::vector<bool> autoTangent_;
};

}  // namespace engine
