#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// A particle effect: its emission settings, its play state and the live particles, simulated on
// the CPU each frame (scaled frame time) so headless runs hold the same particles a window draws.
// Each emitter has its own random stream, so effects never disturb the game's random numbers.
//
// Fields:
//   "rate" (particles per second while playing), "burst" (particles at once on every Play),
//   "lifetime" (seconds), "speed" (units per second, along the shape's directions),
//   "size", "endSize" (world units over a particle's life; endSize < 0 keeps "size"),
//   "color", "endColor" (RGBA over a particle's life; an alpha of -1 in endColor keeps "color"),
//   "shape": "Point" (all directions from the centre), "Sphere" (from inside a ball of "radius",
//     outwards), "Cone" (along the node's forward within "angle" degrees, from a disc of
//     "radius"), "Circle" (from a ring of "radius" in the node's xz plane, outwards),
//   "gravity" (units per second squared along world -y), "orbit" (degrees per second that the
//     particles turn around the node's up axis; for circling effects),
//   "localSpace" (particles move with the node; else they stay where they were emitted),
//   "maxParticles", "playOnAwake" (play whenever the node becomes active, as engines do, so a
//   hidden effect plays again when shown), "duration" (emission stops by itself after that many
//   seconds; 0 emits until stopped).
class ParticleEmitter final : public Component {
public:
    LUMO_COMPONENT(ParticleEmitter)

    struct Particle {
        glm::vec3 position{0.0f};  // world space, or the node's space when localSpace
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };

    float rate = 10.0f;
    int burst = 0;
    float startLifetime = 1.0f;  // seconds a particle lives
    float speed = 1.0f;
    float size = 0.2f;
    float endSize = -1.0f;
    glm::vec4 color{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, -1.0f};
    std::string shape = "Point";
    float radius = 0.0f;
    float angle = 25.0f;
    float gravity = 0.0f;
    float orbit = 0.0f;
    bool localSpace = false;
    int maxParticles = 256;
    bool playOnAwake = false;
    float duration = 0.0f;

    // Starts (or restarts) emission and fires the burst; counts the starts.
    void Play();
    // Stops emitting; the live particles fade out over the rest of their lives.
    void Stop() { playing_ = false; }
    // Removes every live particle.
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

    const std::vector<Particle>& particles() const { return particles_; }
    // A particle's place in the world, its colour and its size now.
    glm::vec3 WorldPosition(const Particle& p) const;
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // Advances emission and the particles by `seconds`; Update calls it with the frame's delta.
    void Simulate(float seconds);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

private:
    void Emit(int count);
    void Reserve();

    bool playing_ = false;
    float elapsed_ = 0.0f;
    float pending_ = 0.0f;  // fraction of a particle owed by the rate
    int playCount_ = 0;
    std::vector<Particle> particles_;
    std::minstd_rand random_{20231u};
};

}  // namespace engine
