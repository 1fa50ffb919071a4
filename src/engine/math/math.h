#pragma once

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Math with the conventions the game's numbers assume: left-handed coordinates (x right, y up,
// z forward), Euler angles in degrees applied z, then x, then y.
namespace engine::math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kEpsilon = 1.17549435e-38f;

using Color = glm::vec4;

float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);           // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);    // clamped; 0 when a == b
float Repeat(float t, float length);
float PingPong(float t, float length);
float MoveTowards(float current, float target, float maxDelta);
bool Approximately(float a, float b);
// Halves go to the even neighbour, as the game's rounding expects.
int RoundToInt(float v);
float Round(float v);
int FloorToInt(float v);
int CeilToInt(float v);
float Sign(float v);                             // 1 for zero and positives
// Folds degrees into -180..180.
float AngleTo180(float angle);
float DeltaAngle(float current, float target);

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t);
Color Lerp(const Color& a, const Color& b, float t);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);
glm::vec3 Normalized(const glm::vec3& v);        // zero stays zero
glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& normal);
float Angle(const glm::vec3& from, const glm::vec3& to);  // degrees, 0..180

glm::quat Euler(float x, float y, float z);      // degrees, z then x then y
glm::quat Euler(const glm::vec3& degrees);
glm::vec3 ToEuler(const glm::quat& q);           // degrees, each in 0..360
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as it can be; with an up
// that is zero or parallel to forward, the shortest turn from +z to `forward`.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);  // t clamped
glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t);
float Angle(const glm::quat& a, const glm::quat& b);  // degrees
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

glm::mat4 TRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s);

}  // namespace engine::math
