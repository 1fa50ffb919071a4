#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace engine {

double SdlAudioDevice::LatencyOf(std::string_view driver, int bufferFrames, int rate) {
    const double buffer = static_cast<double>(bufferFrames) / rate;
    // Drivers without a sound card take each buffer as it is handed over and play it out over its
    // own length; a sound card's driver is still playing the last buffer when it asks for the
    // next one, so the new one is heard after that one too. What the card itself adds after the
    // driver is not told by SDL: the player's calibration covers it.
    if (!KeepsOwnTime(driver)) return buffer;
    return 2.0 * buffer;
}

bool SdlAudioDevice::KeepsOwnTime(std::string_view driver) {
    // These sleep about a buffer's length between callbacks, on the wall clock.
    return driver != "disk" && driver != "dummy";
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(int bufferFrames) {
    // SDL's audio starts its event loop, which would take SIGINT and SIGTERM for a quit event
    // that only a window ever reads: a run without one could then not be stopped. The game
    // handles those signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("SDL audio cannot start: ") + SDL_GetError());
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice());
    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = dev.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the hardware wants from our format.
    dev->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->device_ == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no audio output device: " + reason);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    dev->name_ = std::string("sdl (") + (driver ? driver : "?") + ")";
    dev->latency_ = LatencyOf(driver ? driver : "", have.samples, have.freq);
    dev->ownTime_ = KeepsOwnTime(driver ? driver : "");
    spdlog::info("audio: {} with {}-frame buffers at {} Hz, heard {:.1f} ms after a buffer is handed over",
                 dev->name_, have.samples, have.freq, dev->latency_ * 1e3);
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::Start(AudioMixer& mixer) {
    SDL_LockAudioDevice(device_);
    mixer_ = &mixer;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* dev = static_cast<SdlAudioDevice*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    if (!dev->mixer_) {
        SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
        return;
    }
    dev->mixer_->RenderFromDevice(out, frames, dev->latency_);
}

std::unique_ptr<AudioDevice> OpenAudioOutput() {
    try {
        auto dev = SdlAudioDevice::Open();
        spdlog::info("audio: output on {}", dev->name());
        return dev;
    } catch (const std::exception& e) {
        spdlog::warn("audio: {}; sound is off and playback keeps real time", e.what());
        return NullAudioDevice::RealTime();
    }
}

}  // namespace engine
