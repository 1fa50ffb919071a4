/*
 * Owns one persistent audio channel and forwards playback calls to it through channel(), which
 * throws once that channel has gone. PlayMusic only stores its callback; Step, hooked to the timer
 * manager's update event in Init, polls until the channel reports that playback has started and
 * then fires the callback once. The destructor takes back what Init registered.
 */
#include "music/audio_manager.h"

#include <stdexcept>

#include "engine/scene/node.h"
#include "engine/scene/engine.h"
#include "framework/core/timer_manager.h"
#include "music/download_manager.h"

namespace lumo {

void AudioManager::Init() {
    engine::Node* node = engine::Node::Create("musicAudioManager");
    engine::DontDestroyOnLoad(node);
    auto* channel = node->AddComponent<engine::AudioChannel>();
    channel->playOnAwake = false;
    MusicAudioSource = channel;
    framework::TimerManager::Instance().UpdateEvent.Add(framework::Callback::Bind<&AudioManager::Step>(this));
    RunMusic::SetInstance(this);
}

AudioManager::~AudioManager() {
    RunMusic::ForgetInstance(this);
    if (framework::TimerManager::HasInstance())
        framework::TimerManager::Instance().UpdateEvent.Remove(framework::Callback::Bind<&AudioManager::Step>(this));
    // The node is destroyed here only while an engine exists and is not stopping.
    if (auto* channel = MusicAudioSource.get(); channel && engine::Engine::HasInstance() && !engine::Engine::Instance().stopping())
        engine::Engine::Instance().DestroyImmediate(channel->node());
}

engine::AudioChannel& AudioManager::channel() const {
    auto* c = MusicAudioSource.get();
    if (!c) throw std::logic_error("the music channel is gone: its engine has stopped");
    return *c;
}

void AudioManager::PlayMusic(std::shared_ptr<engine::AudioClip> clip, bool loop, float startTime,
                             std::function<void()> callback, bool autoClear) {
    // Fetched first, so a missing channel throws before the clear flag or a pending callback is
    // touched.
    auto& c = channel();
    _autoClear = autoClear;
    c.SetClip(std::move(clip));
    c.SetLoop(loop);
    c.SetTime(startTime);
    c.Play();
    // An empty callback is allowed: Step skips it, and it still replaces a pending one.
    PlayMusicBack = std::move(callback);
}

void AudioManager::Step() {
    auto* c = MusicAudioSource.get();
    // Reads the weak reference directly, since a missing channel means nothing to do here and must
    // not throw out of the frame event.
    if (!c || !PlayMusicBack || !c->hasStartedPlaying()) return;
    // Cleared first: the callback may start another song with a callback of its own.
    auto callback = std::move(PlayMusicBack);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
    // the next Step might call it again.
    PlayMusicBack = nullptr;
    callback();
}

void AudioManager::PauseMusic() { channel().Pause(); }

void AudioManager::ResumeMusic() {
    auto& c = channel();
    // Play would restart a song that is already playing.
    if (!c.isPlaying()) c.Play();
}

void AudioManager::StopMusic() {
    auto& c = channel();
    c.Stop();
    // The flag is the one given to the latest PlayMusic. Stop leaves the clip assigned, so its
    // name can still be read here.
    if (_autoClear && c.clip()) DownloadManager::Instance().ClearAudioClips(c.clip()->name());
}

float AudioManager::GetCurrentTime() const { return channel().time(); }
float AudioManager::GetMusicDurationTime() const { return channel().clipLength(); }
void AudioManager::SetMusicTime(float time) { channel().SetTime(time); }
void AudioManager::SetMusicVolume(float volume) { channel().SetVolume(volume); }
bool AudioManager::GetMusicPlayFlag() const { return channel().isPlaying(); }

}  // namespace lumo
