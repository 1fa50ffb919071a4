#pragma once

#include <cstdint>
#include <functional>

#include "engine/scene/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_core.h"

namespace engine::tween {

// A handle to a running tween, cheap to copy. Once the tween has completed or been killed, or its
// target is gone, the handle reads as inactive and every call on it does nothing, so a component
// may keep the handle of its latest animation and kill it without asking first.
//
// Setters return the handle so calls chain: Scale(node, 1.5f, 0.1f).SetEase(Ease::OutCirc).
class Tween {
public:
    Tween() = default;

    bool IsActive() const;
    // Stops the tween where it stands; with `complete`, first plays it to its end (values at their
    // ends, sequence callbacks on the way and OnComplete run). Endless loops complete their
    // current loop. Killing a tween that is inside a sequence is refused: kill the sequence.
    void Kill(bool complete = false) const;

    Tween SetEase(Ease ease) const;
    // Seconds before the tween begins; its start value is read when it begins.
    Tween SetDelay(float seconds) const;
    // `count` loops (-1: endless; endless tweens cannot go into a sequence).
    Tween SetLoops(int count, LoopType type = LoopType::Restart) const;
    // True: driven by unscaled frame time, so it runs while the time scale is 0.
    Tween SetUpdate(bool unscaledTime) const;
    // The tween stops quietly once `owner` is destroyed: use it for callbacks that reach into an
    // object the tween does not animate.
    Tween SetLink(Object* owner) const;
    // Runs once when the tween reaches its end (not when it is killed without completing).
    Tween OnComplete(std::function<void()> fn) const;

    // Length of one loop (for a sequence, the current length of its contents), without the delay.
    float Duration() const;

    bool operator==(const Tween&) const = default;

protected:
    friend class TweenManager;
    friend class Sequence;
    Tween(std::uint32_t manager, std::uint32_t slot, std::uint32_t generation)
        : manager_(manager), slot_(slot), generation_(generation) {}
    detail::Core* core() const;
    // The core if it may still be configured: active and not yet playing.
    detail::Core* editable(const char* what) const;

    std::uint32_t manager_ = 0;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// A timeline of tweens and callbacks. Items at the same time run in the order they were added.
// A sequence is built before it starts playing (the frame after it was made); changing it later
// is refused.
class Sequence : public Tween {
public:
    Sequence() = default;
    // A new empty sequence in the running engine's tween manager.
    static Sequence Create();

    // At the current end.
    Sequence Append(const Tween& tween) const;
    // At the start time of the item added last (Append, Insert, Join, interval or callback).
    Sequence Join(const Tween& tween) const;
    Sequence Insert(float atTime, const Tween& tween) const;
    Sequence AppendInterval(float seconds) const;
    Sequence AppendCallback(std::function<void()> fn) const;
    Sequence InsertCallback(float atTime, std::function<void()> fn) const;

    Sequence SetDelay(float seconds) const { Tween::SetDelay(seconds); return *this; }
    Sequence SetLoops(int count, LoopType type = LoopType::Restart) const { Tween::SetLoops(count, type); return *this; }
    Sequence SetUpdate(bool unscaledTime) const { Tween::SetUpdate(unscaledTime); return *this; }
    Sequence SetLink(Object* owner) const { Tween::SetLink(owner); return *this; }
    Sequence OnComplete(std::function<void()> fn) const { Tween::OnComplete(std::move(fn)); return *this; }

private:
    friend class TweenManager;
    explicit Sequence(const Tween& t) : Tween(t) {}
    detail::Sequence* sequence(const char* what) const;
    void Add(double start, const Tween& tween, const char* what) const;
};

}  // namespace engine::tween
