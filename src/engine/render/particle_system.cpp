/*
 * Tracks a timed play state: Play restarts the clock, and Update adds frame time until the
 * duration is reached, so a zero duration ends on the first Update.
 */
#include "engine/render/particle_system.h"

#include <stdexcept>

#include "engine/time/time.h"

namespace engine {

void ParticleSystem::Play() {
    playing_ = true;
    elapsed_ = 0.0f;
    ++playCount_;
}

void ParticleSystem::Update() {
    if (!playing_) return;
    elapsed_ += Time::deltaTime();
    if (elapsed_ >= duration_) playing_ = false;
}

void ParticleSystem::Fields(FieldVisitor& v) {
    v.Field("duration", duration_);
    if (!(duration_ >= 0.0f)) throw std::invalid_argument("ParticleSystem: \"duration\" must be 0 or more");
}

}  // namespace engine
