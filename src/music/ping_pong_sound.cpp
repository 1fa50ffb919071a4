/*
 * Bounces an audio channel's playback between two bounds by flipping the sign of its pitch:
 * Initialize hands over the channel and the bounds, Play then starts the sound and the timer, and
 * Update turns it round until the time is up.
 */
#include "music/ping_pong_sound.h"

#include <stdexcept>

#include "engine/time/time.h"

namespace lumo {

void PingPongSound::Initialize(engine::AudioChannel* channel, float left, float right, float pitch) {
    _channel = channel;
    RangeLeft = left;
    RangeRight = right;
    Pitch = pitch;
}

void PingPongSound::Play(float duration) {
    auto* c = _channel.get();
    if (!c) throw std::logic_error("PingPongSound on \"" + name() + "\" has no channel");
    c->SetPitch(Pitch);
    // The bounds are fractions of the clip, so the start is too.
    c->SetTime(RangeLeft * c->clipLength());
    Duration = duration;
    _playingTime = 0.0f;
    _isPlaying = true;
    c->Play();
}

void PingPongSound::Stop() {
    _isPlaying = false;
    if (auto* c = _channel.get()) c->Stop();
}

void PingPongSound::Update() {
    if (!_isPlaying) return;
    _playingTime += engine::Time::unscaledDeltaTime();
    if (_playingTime > Duration) {
        Stop();
        return;
    }
    auto* c = _channel.get();
    // Without a length the division below has no meaning; the timer above has already advanced, so
    // playing still ends on time.
    if (!c || c->clipLength() <= 0.0f) return;
    const float f = c->time() / c->clipLength();
    const float pitch = c->pitch();
    // Direction is part of the test: with a right bound of 0.6, reaching 0.62 forwards flips the
    // pitch once, and a next frame at 0.61 is already going backwards and does not flip it again.
    if ((pitch > 0.0f && f > RangeRight) || (pitch <= 0.0f && f < RangeLeft)) c->SetPitch(-pitch);
}

}  // namespace lumo
