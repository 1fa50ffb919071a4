#pragma once

#include <functional>
#include <memory>

#include "engine/audio/audio_channel.h"
#include "engine/scene/object.h"
#include "framework/core/singleton.h"
#include "shared/run_music.h"

namespace lumo {

// The single music channel: one song at a time (a preview on the menus, the whole song in a run).
// Its node "musicAudioManager" survives scene loads. PlayMusic's callback runs on the first frame
// the listener hears the song, not in PlayMusic itself; a later PlayMusic drops a pending one.
// Coming up, it becomes the channel runs follow (RunMusic::SetInstance).
class AudioManager final : public framework::Singleton<AudioManager>, public RunMusic {
public:
    // The audio manager itself, not the run's channel it stands for.
    using framework::Singleton<AudioManager>::Instance;
    using framework::Singleton<AudioManager>::HasInstance;
    ~AudioManager() override;

    engine::Weak<engine::AudioChannel> MusicAudioSource;
    std::function<void()> PlayMusicBack;

    // With autoClear, StopMusic also has the download manager forget the clip (by its name).
    void PlayMusic(std::shared_ptr<engine::AudioClip> clip, bool loop, float startTime, std::function<void()> callback,
                   bool autoClear) override;
    void PauseMusic();
    // Continues a paused song; a song that is already playing is left alone.
    void ResumeMusic();
    // The clip stays assigned to the channel.
    void StopMusic();
    float GetCurrentTime() const;
    float GetMusicDurationTime() const;
    void SetMusicTime(float time);
    void SetMusicVolume(float volume);
    bool GetMusicPlayFlag() const;

    // The run's view of the channel.
    void Pause() override { PauseMusic(); }
    void Resume() override { ResumeMusic(); }
    void Stop() override { StopMusic(); }
    bool IsPlaying() const override { return GetMusicPlayFlag(); }
    float Time() const override { return GetCurrentTime(); }

protected:
    void Init() override;

private:
    friend class framework::Singleton<AudioManager>;
    AudioManager() = default;
    // Each frame, through the timer manager's UpdateEvent.
    void Step();
    // Throws std::logic_error when the channel went with its engine.
    engine::AudioChannel& channel() const;

    bool _autoClear = false;
};

}  // namespace lumo
