#pragma once

#include "engine/audio/audio_channel.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace lumo {

// Plays a stretch of an effect channel's clip back and forth for a while: the pitch flips sign
// whenever playback passes RangeRight going forwards or RangeLeft going backwards (both fractions
// of the clip's length).
class PingPongSound final : public engine::Component {
public:
    LUMO_COMPONENT(PingPongSound)

    float RangeLeft = 0.0f;
    float RangeRight = 0.0f;
    float Pitch = 1.0f;
    float Duration = 0.0f;  // real seconds

    void Initialize(engine::AudioChannel* channel, float left, float right, float pitch);
    // Starts at RangeLeft of the clip for `duration` real seconds.
    void Play(float duration);
    void Stop();
    void Update() override;

    bool isPlaying() const { return _isPlaying; }
    engine::AudioChannel* channel() const { return _channel.get(); }

private:
    engine::Weak<engine::AudioChannel> _channel;
    bool _isPlaying = false;
    float _playingTime = 0.0f;
};

}  // namespace lumo
