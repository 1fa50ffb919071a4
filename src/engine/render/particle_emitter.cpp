/*
 * Simulates particles on the CPU in one vector that grows at birth and is compacted at death.
 * Update passes the frame time to Simulate, which ages and moves the live particles, drops the
 * expired ones and then emits what the rate owes. Play resets the clock and the owed fraction and
 * fires the burst through the same Emit. Stopping only ends emission; the particles already born
 * go on ageing with each Simulate.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/math/math.h"
#include "engine/time/time.h"

namespace engine {

namespace {

float Unit(std::minstd_rand& r) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(r); }

// Drawing z evenly from -1 to 1 spreads directions evenly over the sphere, because bands of equal
// height have equal area; drawing two angles evenly would crowd the poles.
glm::vec3 RandomDirection(std::minstd_rand& r) {
    const float z = 2.0f * Unit(r) - 1.0f;
    const float a = 2.0f * math::kPi * Unit(r);
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {s * std::cos(a), s * std::sin(a), z};
}

}  // namespace

void ParticleEmitter::Play() {
    playing_ = true;
    elapsed_ = 0.0f;
    pending_ = 0.0f;
    ++playCount_;
    Reserve();
    // Live particles from an earlier start are kept and count against the cap, so the burst may be
    // cut short.
    Emit(burst);
}

void ParticleEmitter::Reserve() {
    if (particles_.capacity() < static_cast<std::size_t>(maxParticles))
        particles_.reserve(static_cast<std::size_t>(maxParticles));
}

void ParticleEmitter::Emit(int count) {
    // Emission happens in the node's space; world-space particles are carried out of it at birth.
    const glm::mat4 toWorld = node() ? node()->localToWorldMatrix() : glm::mat4(1.0f);
    // Particles beyond the cap are dropped, not held over for a later call.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        glm::vec3 origin(0.0f), direction(0.0f, 0.0f, 1.0f);
        if (shape == "Point") {
            direction = RandomDirection(random_);
        } else if (shape == "Sphere") {
            direction = RandomDirection(random_);
            // The cube root evens out density by volume: a draw of 0.125 lands at half the radius,
            // which encloses an eighth of the ball.
            origin = direction * radius * std::cbrt(Unit(random_));
        } else if (shape == "Cone") {
            const float a = 2.0f * math::kPi * Unit(random_);
            // The square root evens out density over the disc. The same value scales the tilt, so
            // the centre shoots straight ahead and the rim leans by the full angle.
            const float spread = std::sqrt(Unit(random_));
            const glm::vec2 ring(std::cos(a), std::sin(a));
            origin = glm::vec3(ring * (radius * spread), 0.0f);
            const float tilt = glm::radians(angle) * spread;
            direction = glm::normalize(glm::vec3(ring * std::sin(tilt), std::cos(tilt)));
        } else {  // Circle
            const float a = 2.0f * math::kPi * Unit(random_);
            direction = glm::vec3(std::cos(a), 0.0f, std::sin(a));
            origin = direction * radius;
        }
        Particle p;
        p.lifetime = startLifetime;
        if (localSpace) {
            p.position = origin;
            p.velocity = direction * speed;
        } else {
            p.position = glm::vec3(toWorld * glm::vec4(origin, 1.0f));
            // With w = 0 the node's translation is left out, while its rotation and scale still
            // act on the velocity.
            p.velocity = glm::vec3(toWorld * glm::vec4(direction * speed, 0.0f));
        }
        particles_.push_back(p);
    }
}

void ParticleEmitter::Simulate(float seconds) {
    if (seconds <= 0.0f) return;
    // Age and move the live particles first, so the new ones start at age 0.
    const glm::vec3 fall(0.0f, -gravity, 0.0f);
    const glm::vec3 centre = localSpace || !node() ? glm::vec3(0.0f) : node()->position();
    const glm::vec3 axis = localSpace || !node() ? glm::vec3(0.0f, 1.0f, 0.0f) : node()->up();
    const glm::quat turn = glm::angleAxis(glm::radians(orbit * seconds), axis);
    for (Particle& p : particles_) {
        p.age += seconds;
        p.velocity += fall * seconds;
        p.position += p.velocity * seconds;
        if (orbit != 0.0f) {
            p.position = centre + turn * (p.position - centre);
            // The velocity turns too, so outward motion stays outward as the particle circles.
            p.velocity = turn * p.velocity;
        }
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_) return;
    float emitting = seconds;
    if (duration > 0.0f) {
        // Only the part of the step before the end emits: with duration 1, elapsed 0.9 and a step
        // of 0.25, that is 0.1 seconds.
        emitting = std::min(seconds, duration - elapsed_);
        elapsed_ += seconds;
        if (elapsed_ >= duration) playing_ = false;
    }
    // With nothing owed, rate 10 and a step of 0.25 give 2.5: two particles are born and 0.5 is
    // carried to the next step.
    pending_ += rate * std::max(0.0f, emitting);
    // A hair of slack, so that a rate of one per step never loses a particle to rounding.
    const int count = static_cast<int>(pending_ + 1e-4f);
    // The slack may leave this slightly below zero, which the next step pays back.
    pending_ -= static_cast<float>(count);
    Emit(count);
}

glm::vec3 ParticleEmitter::WorldPosition(const Particle& p) const {
    if (!localSpace || !node()) return p.position;
    return node()->TransformPoint(p.position);
}

glm::vec4 ParticleEmitter::ColorOf(const Particle& p) const {
    if (endColor.a < 0.0f) return color;
    return glm::mix(color, endColor, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    if (endSize < 0.0f) return size;
    return size + (endSize - size) * std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
}

void ParticleEmitter::Update() { Simulate(Time::deltaTime()); }

// The particle buffer is sized as soon as the settings are known (read from a file or copied
// with a template) or at the latest when the effect wakes, so playing it never allocates.
void ParticleEmitter::Awake() { Reserve(); }

void ParticleEmitter::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleEmitter::OnDisable() {
    // A hidden effect starts afresh when shown again.
    playing_ = false;
    particles_.clear();
}

void ParticleEmitter::Fields(FieldVisitor& v) {
    v.Field("rate", rate);
    v.Field("burst", burst);
    v.Field("lifetime", startLifetime);
    v.Field("speed", speed);
    v.Field("size", size);
    v.Field("endSize", endSize);
    v.Field("color", color);
    v.Field("endColor", endColor);
    v.Field("shape", shape);
    v.Field("radius", radius);
    v.Field("angle", angle);
    v.Field("gravity", gravity);
    v.Field("orbit", orbit);
    v.Field("localSpace", localSpace);
    v.Field("maxParticles", maxParticles);
    v.Field("playOnAwake", playOnAwake);
    v.Field("duration", duration);
    auto bad = [](const char* what) { throw std::invalid_argument(std::string("ParticleEmitter field ") + what); };
    // The negated comparisons also reject NaN, which would slip past a plain test for less than
    // zero.
    if (!(rate >= 0.0f)) bad("\"rate\" must not be negative");
    if (burst < 0) bad("\"burst\" must not be negative");
    if (!(duration >= 0.0f)) bad("\"duration\" must be 0 or more");
    if (!(startLifetime > 0.0f)) bad("\"lifetime\" must be positive");
    if (!(size >= 0.0f)) bad("\"size\" must not be negative");
    if (!(radius >= 0.0f)) bad("\"radius\" must not be negative");
    if (maxParticles < 0) bad("\"maxParticles\" must not be negative");
    if (shape != "Point" && shape != "Sphere" && shape != "Cone" && shape != "Circle")
        bad(("\"shape\" \"" + shape + "\" is not one of Point, Sphere, Cone, Circle").c_str());
    // Runs after the checks because a negative maxParticles would become a huge size in the cast.
    Reserve();
}

}  // namespace engine
