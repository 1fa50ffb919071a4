/*
 * Plays sound effects by name, each clip on an audio channel of its own on the manager's node.
 * Initialize loads the clips, makes the channels and then the back-and-forth players, which drive
 * some of those same channels. The other calls look a sound up by name and throw std::out_of_range
 * when it is not there, as happens before Initialize has reached it. SetSoundState is the
 * exception: it goes through the channels directly.
 */
#include "music/sound_manager.h"

#include <stdexcept>

#include "engine/assets/asset.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"

namespace lumo {

void SoundManager::Init() { engine::DontDestroyOnLoad(node()); }

engine::Task<void> SoundManager::Initialize() {
    if (_isInitialize) co_return;
    // Set before the first wait, so a second call made during loading does not add every channel
    // twice. That second call returns at once, which does not mean the sounds are there yet.
    _isInitialize = true;
    const auto life = lifetime();

    auto assets = co_await engine::LoadAssetsAsync<engine::AudioAsset>("Sound");
    audioSources.clear();
    for (auto& asset : assets) {
        // One clip per turn, so start-up keeps drawing frames.
        co_await engine::NextFrame{};
        if (!life->target) co_return;  // the manager went while we waited
        const auto& clip = asset->clip();
        // The clip's name is the key for every lookup, so with two alike one of them could never
        // be played.
        if (audioSources.contains(clip->name()))
            throw std::runtime_error("two sound effects are named \"" + clip->name() + "\"");
        auto* source = node()->AddComponent<engine::AudioChannel>();
        source->playOnAwake = false;
        source->SetClip(clip);
        audioSources.emplace(clip->name(), source);
    }

    _pingPongSounds.clear();
    for (const auto& setting : PingPongSounds) {
        auto* player = node()->AddComponent<PingPongSound>();
        // channel() throws if the setting names a sound that was not loaded, so this loop has to
        // come after the one that fills audioSources.
        player->Initialize(&channel(setting.SoundName), setting.Left, setting.Right, setting.Pitch);
        _pingPongSounds.emplace(std::string(SoundNameText(setting.SoundName)), player);
    }
    _ready = true;
}

engine::AudioChannel& SoundManager::channel(SoundNames name) const {
    const auto text = SoundNameText(name);
    auto it = audioSources.find(text);
    // A name that is not listed and an entry whose channel no longer exists both end as null and
    // get the same error.
    auto* source = it == audioSources.end() ? nullptr : it->second.get();
    if (!source)
        throw std::out_of_range("no sound effect \"" + std::string(text) + "\"" +
                                (_ready ? "" : " (the sound manager is not initialised yet)"));
    return *source;
}

void SoundManager::Play(SoundNames name, float delay) {
    auto& source = channel(name);
    if (delay != 0.0f)
        source.PlayDelayed(delay);
    else
        source.Play();
}

void SoundManager::PlayOneShot(SoundNames name) {
    auto& source = channel(name);
    source.PlayOneShot(source.clip());
}

void SoundManager::PlayLoop(SoundNames name, float delay) {
    auto& source = channel(name);
    // Looping is switched on even if the sound is already playing: it then carries on and repeats
    // instead of starting over, and the delay is ignored.
    source.SetLoop(true);
    if (!source.isPlaying()) Play(name, delay);
}

void SoundManager::Stop(SoundNames name) {
    auto& source = channel(name);
    if (source.isPlaying()) source.Stop();
}

void SoundManager::SetSoundState(bool isOn) {
    for (auto& [name, source] : audioSources)
        if (auto* s = source.get()) s->SetMute(!isOn);
}

void SoundManager::PlayPingPongSound(SoundNames name, float duration) { GetPingPongSound(name).Play(duration); }

PingPongSound& SoundManager::GetPingPongSound(SoundNames name) {
    const auto text = SoundNameText(name);
    auto it = _pingPongSounds.find(text);
    auto* player = it == _pingPongSounds.end() ? nullptr : it->second.get();
    if (!player) throw std::out_of_range("no back-and-forth player for sound \"" + std::string(text) + "\"");
    return *player;
}

// A null node, or one without a button, is passed over silently and the action is dropped.
void OnTapWithSound(engine::Node* node, std::function<void()> action) {
    auto* b = node ? node->GetComponent<engine::ui::Button>() : nullptr;
    if (!b) return;
    b->onClick.AddListener([action = std::move(action)] {
        SoundManager::Instance().Play(SoundNames::Button);
        action();
    });
}

}  // namespace lumo
