#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/fields.h"

namespace engine {

// One key of an animation curve: the value at a time and the slopes on either side of it.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    bool operator==(const Keyframe&) const = default;
};

// A float curve over time through keyframes, cubic Hermite between neighbours. Before the first
// key and after the last the curve holds their values; a curve without keys is 0 everywhere.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; two keys at the same time throw std::invalid_argument.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    const std::vector<Keyframe>& keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);

    float Evaluate(float time) const;

    // Serialised as an array of [time, value, inTangent, outTangent] entries under `name`.
    void Fields(FieldVisitor& v, std::string_view name);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
