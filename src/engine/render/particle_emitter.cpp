#include "engine/render/particle_emitter.h"

#include <stdexcept>

#include "engine/time/time.h"

namespace engine {

void ParticleEmitter::Play() {
    playing_ = true;
    elapsed_ = 0.0f;
    ++playCount_;
}

void ParticleEmitter::Update() {
    if (!playing_ || duration <= 0.0f) return;
    elapsed_ += Time::deltaTime();
    if (elapsed_ >= duration) playing_ = false;
}

void ParticleEmitter::Awake() {
    if (playOnAwake) Play();
}

void ParticleEmitter::Fields(FieldVisitor& v) {
    v.Field("rate", rate);
    v.Field("lifetime", startLifetime);
    v.Field("color", color);
    v.Field("playOnAwake", playOnAwake);
    v.Field("duration", duration);
    if (rate < 0.0f) throw std::invalid_argument("ParticleEmitter field \"rate\" must not be negative");
    if (!(duration >= 0.0f)) throw std::invalid_argument("ParticleEmitter field \"duration\" must be 0 or more");
    if (startLifetime <= 0.0f) throw std::invalid_argument("ParticleEmitter field \"lifetime\" must be positive");
}

}  // namespace engine
