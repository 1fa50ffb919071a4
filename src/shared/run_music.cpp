/*
 * Keeps the class-wide pointer to the current music channel and the clock of the soundless one.
 * PlayMusic stores a start time and a callback; Advance spends its first unpaused frame on the
 * callback and adds time from the next.
 */
#include "shared/run_music.h"

#include <stdexcept>

#include "engine/scene/services.h"

namespace lumo {

void RunMusic::SetInstance(RunMusic* music) {
    if (music) engine::Services::Adopt(typeid(RunMusic), "RunMusic", [] { instance_ = nullptr; });
    instance_ = music;
}

void RunMusic::ForgetInstance(const RunMusic* music) {
    if (instance_ == music) instance_ = nullptr;
}

RunMusic& RunMusic::Instance() {
    if (!instance_) throw std::logic_error("RunMusic: no music channel is set");
    return *instance_;
}

void SilentRunMusic::PlayMusic(std::shared_ptr<engine::AudioClip>, bool, float startTime,
                               std::function<void()> onPlaying, bool) {
    playing_ = true;
    paused_ = false;
    started_ = false;
    time_ = startTime;
    onPlaying_ = std::move(onPlaying);
}

void SilentRunMusic::Stop() {
    playing_ = false;
    paused_ = false;
    started_ = false;
    time_ = 0.0f;
    onPlaying_ = nullptr;
}

// From startTime 2, three frames of 0.5 leave time_ at 2, 2.5 and 3.
void SilentRunMusic::Advance(float seconds) {
    if (!playing_ || paused_) return;
    if (!started_) {
        // The first frame reports "playing" before any time has passed, like a device's first buffer.
        started_ = true;
        // Moved out before the call, as the callback may itself call PlayMusic or Stop, which
        // overwrite onPlaying_.
        if (auto cb = std::move(onPlaying_)) cb();
        return;
    }
    time_ += seconds;
}

}  // namespace lumo
