#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// A particle effect's settings and play state. The particles themselves are simulated and drawn
// by the renderer; headless runs keep the data only.
//
// Fields: "rate" (particles per second), "lifetime" (seconds), "color", "playOnAwake" and
// "duration" (a burst stops by itself after that many seconds of scaled frame time; 0 plays on
// until stopped).
class ParticleEmitter final : public Component {
public:
    LUMO_COMPONENT(ParticleEmitter)

    float rate = 10.0f;
    float startLifetime = 1.0f;  // seconds a particle lives
    glm::vec4 color{1.0f};
    bool playOnAwake = false;
    float duration = 0.0f;

    // Starts (or restarts) the effect; counts the starts.
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override { playing_ = false; }
    void Fields(FieldVisitor& v) override;

private:
    bool playing_ = false;
    float elapsed_ = 0.0f;
    int playCount_ = 0;
};

}  // namespace engine
