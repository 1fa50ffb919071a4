#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// A particle effect's settings and play state. The particles themselves are simulated and drawn
// by the renderer; headless runs keep the data only.
//
// Fields: "rate" (particles per second), "lifetime" (seconds), "color", "playOnAwake".
class ParticleEmitter final : public Component {
public:
    LUMO_COMPONENT(ParticleEmitter)

    float rate = 10.0f;
    float startLifetime = 1.0f;  // seconds a particle lives
    glm::vec4 color{1.0f};
    bool playOnAwake = false;

    // Starts (or restarts) the effect; counts the starts.
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

    void Awake() override;
    void Fields(FieldVisitor& v) override;

private:
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace engine
