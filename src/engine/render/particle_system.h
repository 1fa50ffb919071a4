#pragma once

#include <cstdint>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace engine {

// A burst effect. Headless builds keep only its state: whether it plays and how often it was
// started; a burst stops by itself after `duration` seconds of scaled frame time.
class ParticleSystem final : public Component {
public:
    LUMO_COMPONENT(ParticleSystem)

    // Restarts the burst from its beginning.
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    std::uint64_t playCount() const { return playCount_; }
    float duration() const { return duration_; }

    void Update() override;
    void OnDisable() override { playing_ = false; }
    // "duration".
    void Fields(FieldVisitor& v) override;

private:
    float duration_ = 1.0f;
    float elapsed_ = 0.0f;
    bool playing_ = false;
    std::uint64_t playCount_ = 0;
};

}  // namespace engine
