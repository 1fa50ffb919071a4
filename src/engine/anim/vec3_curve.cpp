/*
 * Holds keyframes in keys_, sorted by time, with autoTangent_ as a parallel list of flags for
 * tangents computed here. Both Key overloads go through Insert, which ends in Smooth, so Evaluate
 * only reads finished tangents.
 */
#include "engine/anim/vec3_curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Vec3Curve& Vec3Curve::Key(float time, const glm::vec3& value) {
    Insert({time, value, {}, {}}, true);
    return *this;
}

Vec3Curve& Vec3Curve::Key(const Vec3Key& key) {
    Insert(key, false);
    return *this;
}

void Vec3Curve::Insert(const Vec3Key& key, bool smooth) {
    if (!std::isfinite(key.time) || !Finite(key.value) || !Finite(key.inTangent) || !Finite(key.outTangent))
        throw std::invalid_argument("curve key at time " + std::to_string(key.time) + " is not finite");
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Vec3Key& k, float t) { return k.time < t; });
    // Taken before keys_ grows, because the insertion may invalidate the iterator and autoTangent_
    // needs the same position.
    auto index = it - keys_.begin();
    if (it != keys_.end() && it->time == key.time) {
        *it = key;
        autoTangent_[index] = smooth;
    } else {
        keys_.insert(it, key);
        autoTangent_.insert(autoTangent_.begin() + index, smooth);
    }
    Smooth();
}

// Recomputes every automatic tangent, since a new key changes its neighbours' slopes. Keys at 0, 1
// and 3 s with x = 0, 2 and 6 give the middle one (6 - 0) / (3 - 0) = 2.
void Vec3Curve::Smooth() {
    const std::size_t n = keys_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!autoTangent_[i]) continue;
        glm::vec3 slope{0.0f};
        if (i > 0 && i + 1 < n)
            slope = (keys_[i + 1].value - keys_[i - 1].value) / (keys_[i + 1].time - keys_[i - 1].time);
        keys_[i].inTangent = keys_[i].outTangent = slope;
    }
}

glm::vec3 Vec3Curve::Evaluate(float time) const {
    if (keys_.empty()) return glm::vec3(0.0f);
    // Written as a negation so that a NaN time also returns the first value.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Vec3Key& k) { return t < k.time; });
    const Vec3Key& b = *hi;
    const Vec3Key& a = *(hi - 1);
    const float span = b.time - a.time;
    const float s = (time - a.time) / span;
    if (interpolation_ == CurveInterpolation::Linear) return a.value + (b.value - a.value) * s;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per second, so span scales them to the segment. At s = 0.5 the weights are 0.5,
    // 0.125, 0.5 and -0.125.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
