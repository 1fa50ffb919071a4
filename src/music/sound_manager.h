#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "engine/audio/audio_channel.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/singleton.h"
#include "music/ping_pong_sound.h"
#include "music/sound_names.h"

namespace lumo {

// The short sound effects: every clip labelled "Sound" gets a channel of its own on the manager's
// node (which survives scene loads), found by the clip's name. Playing a name that has no channel,
// including any call before Initialize has finished, throws std::out_of_range naming it.
class SoundManager final : public framework::MonoSingleton<SoundManager> {
public:
    LUMO_COMPONENT(SoundManager)

    struct PingPongSoundSetting {
        SoundNames SoundName;
        float Left;
        float Right;
        float Pitch;
    };
    // The back-and-forth players Initialize makes; the game configures none.
    static inline std::vector<PingPongSoundSetting> PingPongSounds;

    // Loads the effects, one channel per turn of the engine loop; a second call does nothing.
    // Two clips of one name fail it.
    engine::Task<void> Initialize();
    bool initialized() const { return _ready; }

    // Restarts the effect from its start, after `delay` seconds when that is not 0.
    void Play(SoundNames name, float delay = 0.0f);
    void PlayOneShot(SoundNames name);
    void PlayLoop(SoundNames name, float delay = 0.0f);
    void Stop(SoundNames name);
    // Mutes or unmutes every effect channel; the music is not touched.
    void SetSoundState(bool isOn);
    void PlayPingPongSound(SoundNames name, float duration);
    PingPongSound& GetPingPongSound(SoundNames name);

    engine::AudioChannel& channel(SoundNames name) const;

protected:
    void Init() override;

private:
    std::map<std::string, engine::Weak<engine::AudioChannel>, std::less<>> audioSources;
    std::map<std::string, engine::Weak<PingPongSound>, std::less<>> _pingPongSounds;
    bool _isInitialize = false;
    bool _ready = false;  // Initialize has finished
};

// A tap on the button of `node` plays the button sound, then `action`; nothing without a button.
void OnTapWithSound(engine::Node* node, std::function<void()> action);

}  // namespace lumo
