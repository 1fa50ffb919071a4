/*
 * Scalar, vector and rotation arithmetic in free functions that share no state. Angles go in and
 * come out in degrees, with radians used only inside. Where a blend has two forms, the plain one
 * holds t within 0 to 1 and the Unclamped one follows it past the ends. The rotation functions
 * build on each other: LookRotation falls back to FromToRotation, RotateTowards steps with Angle
 * and SlerpUnclamped, and ToEuler undoes Euler.
 */
#include "engine/math/math.h"

#include <algorithm>
#include <cfenv>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::math {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends would divide by zero, so they give 0.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// floor rather than a truncating remainder keeps negative input in range: Repeat(-30, 360) is -30
// + 360 = 330. The clamp catches rounding that lands just outside.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Rises to length and falls back over a period of twice the length: PingPong(7, 5) is 5 - |7 -
    // 5| = 3.
    return length - std::fabs(t - length);
}
float MoveTowards(float current, float target, float maxDelta) {
    // Returns the target itself once it is within reach, so repeated steps arrive exactly and do
    // not swing around it.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
bool Approximately(float a, float b) {
    // The tolerance grows with the larger value, about 0.001 at 1000; the kEpsilon term keeps it
    // above zero near 0.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}
// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(float v) { return static_cast<int>(Round(v)); }
float Round(float v) {
    // nearbyint honours the current rounding mode, which is to-nearest-even unless changed.
    return std::nearbyint(v);
}
int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
// Zero counts as positive, so the result is never 0.
float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

float AngleTo180(float angle) {
    angle = std::fmod(angle, 360.0f);
    // 270 becomes -90 and -270 becomes 90; 180 and -180 both stay as they are.
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    // The short way round: from 350 to 10 the difference -340 repeats to 20, and from 10 to 350 it
    // is 340, which becomes -20.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Clamp01(t); }
glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }
Color Lerp(const Color& a, const Color& b, float t) { return a + (b - a) * Clamp01(t); }
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
    glm::vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters for a negative maxDelta, where the first test fails and the division
    // below would be by zero.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}
glm::vec3 Normalized(const glm::vec3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec3(0.0f);
}
glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < kEpsilon) return v;
    // Dividing by the squared length means the normal need not have length 1.
    return v - normal * glm::dot(v, normal) / sq;
}
float Angle(const glm::vec3& from, const glm::vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would give NaN.
    return std::acos(Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

glm::quat Euler(float x, float y, float z) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}
glm::quat Euler(const glm::vec3& d) { return Euler(d.x, d.y, d.z); }

glm::vec3 ToEuler(const glm::quat& qIn) {
    // Inverse of Euler(): R = Ry * Rx * Rz, so m[2][1] (row 1, column 2) = -sin(x).
    glm::quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    float sx = -m[2][1];
    sx = Clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Within about a quarter of a degree of straight up or down, both atan2 pairs above shrink
    // towards zero and y and z can no longer be told apart.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        // Values a hair below a full turn, such as a tiny negative angle after the addition, come
        // out as 0 instead of nearly 360.
        if (deg >= 359.9999f) deg = 0.0f;
        return deg;
    };
    return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

glm::quat LookRotation(const glm::vec3& forwardIn, const glm::vec3& upIn) {
    glm::vec3 f = Normalized(forwardIn);
    if (glm::dot(f, f) == 0.0f) return glm::quat(1, 0, 0, 0);
    // The order sets the handedness: up (0, 1, 0) crossed with forward (0, 0, 1) gives right (1,
    // 0, 0).
    glm::vec3 r = glm::cross(upIn, f);
    // No usable up (zero, or parallel to forward): the shortest turn from the default forward, so
    // looking straight up or down pitches without picking up a roll.
    if (glm::dot(r, r) < 1e-12f) return FromToRotation(glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 a = Normalized(from), b = Normalized(to);
    float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-6f) return glm::quat(1, 0, 0, 0);
    if (d <= -1.0f + 1e-6f) {
        // Opposite directions have a zero cross product, so a perpendicular axis for the half turn
        // is picked: from the x axis, or from y when a lies along x.
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    // Normalising (1 + cos, cross) yields the half-angle quaternion without trigonometry: at 90
    // degrees, 1 and a unit axis become 0.707 each.
    return glm::normalize(glm::quat(1.0f + d, glm::cross(a, b)));
}

glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat bb = b;
    float cosTheta = glm::dot(a, b);
    if (cosTheta < 0.0f) {  // the short way round
        // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
        bb = -b;
        cosTheta = -cosTheta;
    }
    if (cosTheta > 1.0f - 1e-6f) {
        // Nearly the same rotation: a normalised straight blend avoids dividing by sin(0).
        return glm::normalize(glm::quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                                        a.z + (bb.z - a.z) * t));
    }
    float angle = std::acos(cosTheta);
    float s = std::sin(angle);
    float wa = std::sin((1.0f - t) * angle) / s;
    float wb = std::sin(t * angle) / s;
    return glm::normalize(glm::quat(wa * a.w + wb * bb.w, wa * a.x + wb * bb.x, wa * a.y + wb * bb.y, wa * a.z + wb * bb.z));
}
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }
glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) {
    t = Clamp01(t);
    glm::quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}
float Angle(const glm::quat& a, const glm::quat& b) {
    // The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 45, then
    // 90 degrees. The absolute value treats q and -q alike.
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and 30 allowed, t is 1/3; the min stops the turn at the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

glm::mat4 TRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
    glm::mat4 m = glm::mat4_cast(r);
    // Scaling the columns applies scale before rotation, so a point p ends up at r * (s * p) + t.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(t, 1.0f);
    return m;
}

}  // namespace engine::math
