/*
 * Plays one named clip at a time on a node, sending the events it crosses and writing its pose.
 * Slots live in `states_`, and `playing_` is an index into them, or -1 when stopped. Update passes
 * the frame time to Advance, which moves the slot's time, then sends events, then applies the
 * pose. Event receivers may call back into this component, so Play and Stop change `serial_`, by
 * which Advance notices that its playback was replaced.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/anim/animation_library.h"
#include "engine/time/time.h"

namespace engine {

void Animation::Fields(FieldVisitor& v) {
    v.Field("Clip", clipName_);
    v.Field("PlayAutomatically", playAutomatically_);
}

void Animation::Awake() {
    crossed_.reserve(detail::kCrossedEventRoom);
    // A clip set before Awake wins over the name from the file.
    if (clip_ || clipName_.empty()) return;
    if (auto c = AnimationLibrary::Instance().Clip(clipName_))
        SetClip(std::move(c));
    else
        spdlog::error("Animation on '{}': no animation clip named '{}'", name(), clipName_);
}

void Animation::Start() {
    // Playback already started by other code is not rewound.
    if (playAutomatically_ && clip_ && !isPlaying()) Play();
}

void Animation::Update() { Advance(Time::deltaTime()); }

void Animation::SetClip(AnimationClipPtr clip) {
    clip_ = std::move(clip);
    if (clip_ && !state(clip_->name())) AddClip(clip_, clip_->name());
}

void Animation::AddClip(AnimationClipPtr clip, std::string name) {
    if (!clip) throw std::invalid_argument("Animation.AddClip on '" + (node() ? this->name() : std::string()) + "': no clip for '" + name + "'");
    if (AnimationState* s = state(name)) {
        s->clip = std::move(clip);
        return;
    }
    // Growing the vector can move the slots, so a pointer from state() must not be kept across
    // this call.
    states_.push_back(AnimationState{std::move(name), std::move(clip)});
}

void Animation::RemoveClip(std::string_view name) {
    auto it = std::find_if(states_.begin(), states_.end(), [&](const AnimationState& s) { return s.name == name; });
    if (it == states_.end()) return;
    int index = static_cast<int>(it - states_.begin());
    // Erasing shifts later slots down: with slot 2 playing, removing slot 0 makes it slot 1.
    // Removing the playing slot stops playback.
    if (playing_ == index) playing_ = -1;
    else if (playing_ > index) --playing_;
    states_.erase(it);
}

AnimationClipPtr Animation::GetClip(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return s.clip;
    return nullptr;
}

AnimationState* Animation::state(std::string_view name) {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animation::Play() {
    if (!clip_) return false;
    // The slot is found by the clip it holds, not by the clip's name.
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].clip == clip_) return Play(states_[i].name);
    return false;
}

bool Animation::Play(std::string_view name) {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) {
            playing_ = static_cast<int>(i);
            states_[i].time = 0.0;
            states_[i].fresh = true;
            ++serial_;
            return true;
        }
    spdlog::warn("Animation.Play on '{}': no clip '{}'", node() ? this->name() : "", name);
    return false;
}

void Animation::Stop() {
    playing_ = -1;
    ++serial_;
}

bool Animation::IsPlaying(std::string_view name) const { return playing_ >= 0 && states_[playing_].name == name; }

void Animation::Advance(float seconds) {
    // Written as a negated test so that NaN is turned away along with negative steps.
    if (playing_ < 0 || !(seconds >= 0.0f)) return;
    AnimationState& s = states_[playing_];
    const double from = s.time;
    // A speed of zero, below zero or NaN holds the clip still; it never runs backwards.
    const double speed = s.speed > 0.0f ? s.speed : 0.0;
    double step = seconds * speed;
    // An infinite speed, or infinity times a zero step, would spoil the time for good; one clip
    // length is used instead.
    if (!std::isfinite(step)) step = s.clip->length();
    s.time += step;
    const bool fresh = s.fresh;
    s.fresh = false;
    AnimationClipPtr clip = s.clip;  // a receiver may replace the slot's clip
    const double time = s.time;  // `s` may move if a receiver adds clips
    const bool ended = !clip->loop() && time >= clip->length();
    if (node()) {
        // Taken out while the receivers run, in case one of them advances this component again.
        std::vector<AnimationEvent> crossed = std::move(crossed_);
        crossed.clear();
        detail::CrossedEvents(*clip, from, time, fresh, crossed);
        if (!crossed.empty()) {
            Weak<Animation> self(this);
            // Compared after every point where a receiver may have run; a difference means Play or
            // Stop was called.
            const std::uint64_t serial = serial_;
            detail::SendEvents(*node(), crossed, [&] { return self && serial_ == serial; });
            // A receiver may have destroyed this component, so no member is touched before this
            // check.
            if (!self) return;
            // Hands the buffer back with its capacity, even when playback has changed.
            crossed_ = std::move(crossed);
            // The pose and the end belong to the old playback; going on could stop the clip a
            // receiver just started.
            if (serial_ != serial) return;
        } else {
            crossed_ = std::move(crossed);
        }
        pose_.Apply(*node(), {clip.get(), clip->WrapTime(time)}, {}, 0.0f);
    }
    // Comes after the pose, so a clip of 2 s stepped from 1.9 to 2.1 still writes its last pose
    // before it stops.
    if (ended) playing_ = -1;
}

}  // namespace engine
