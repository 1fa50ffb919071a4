#include "engine/render/particle_emitter.h"

#include <stdexcept>

namespace engine {

void ParticleEmitter::Play() {
    playing_ = true;
    ++playCount_;
}

void ParticleEmitter::Awake() {
    if (playOnAwake) Play();
}

void ParticleEmitter::Fields(FieldVisitor& v) {
    v.Field("rate", rate);
    v.Field("lifetime", startLifetime);
    v.Field("color", color);
    v.Field("playOnAwake", playOnAwake);
    if (rate < 0.0f) throw std::invalid_argument("ParticleEmitter field \"rate\" must not be negative");
    if (startLifetime <= 0.0f) throw std::invalid_argument("ParticleEmitter field \"lifetime\" must be positive");
}

}  // namespace engine
