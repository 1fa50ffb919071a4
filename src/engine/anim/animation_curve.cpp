/*
 * Holds keyframes and interpolates a float between them. Keys get in through SetKeys alone, from
 * the constructor and from Fields alike, so Evaluate can count on finite keys with strictly rising
 * times. Fields serves reading and writing with one visitor call.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

// Checks and sorts its own copy and assigns keys_ last, so a throw leaves the old curve in place.
void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    for (const Keyframe& k : keys) {
        if (!std::isfinite(k.time) || !std::isfinite(k.value) || !std::isfinite(k.inTangent) ||
            !std::isfinite(k.outTangent))
            throw std::invalid_argument("animation curve: keyframe at time " + std::to_string(k.time) +
                                        " has a value that is not a finite number");
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Sorting has made equal times neighbours, so one pass finds them. A duplicate would make dt
    // zero in Evaluate.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].time == keys[i - 1].time)
            throw std::invalid_argument("animation curve: two keyframes at time " + std::to_string(keys[i].time));
    }
    keys_ = std::move(keys);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // Negated so that a NaN time also ends here. Past these two returns, the search below is sure
    // to find a key on either side.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // Tangents are slopes per unit of time, so dt scales them to the segment's 0 to 1 range. With
    // keys (0, 0) and (2, 4) and flat tangents, time 0.5 gives s 0.25, h01 0.15625 and the value
    // 0.625.
    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void AnimationCurve::Fields(FieldVisitor& v, std::string_view name) {
    std::vector<glm::vec4> packed;
    packed.reserve(keys_.size());
    for (const Keyframe& k : keys_) packed.emplace_back(k.time, k.value, k.inTangent, k.outTangent);
    v.Field(name, packed);
    std::vector<Keyframe> read;
    read.reserve(packed.size());
    for (const glm::vec4& p : packed) read.push_back({p.x, p.y, p.z, p.w});
    // Only a list the visitor changed is taken over, and it passes the same checks, so bad data
    // throws here.
    if (read != keys_) SetKeys(std::move(read));
}

}  // namespace engine
