/*
 * Tween and Sequence act as handles: each call resolves to a core through TweenManager, changes
 * that core and returns the handle for chaining. When the handle no longer resolves, setters
 * change nothing, though bad arguments can still throw. Delay, loops and sequence contents must be
 * set before the root starts playing, while ease, update clock, link and completion callback can
 * change later too. Sequence calls place tweens and callbacks by start time, using the shared
 * duration and lastPlaced fields to find where the next one goes.
 */
#include "engine/tween/tween.h"

#include <stdexcept>
#include <string>

#include "engine/tween/tween_manager.h"

namespace engine::tween {

detail::Core* Tween::core() const {
    return TweenManager::HasInstance() ? TweenManager::Instance().Resolve(*this) : nullptr;
}

// Tests the root rather than the core itself, so a tween inside a started sequence is locked too.
// An inactive handle gives null without throwing, which callers take as nothing to do.
detail::Core* Tween::editable(const char* what) const {
    detail::Core* c = core();
    if (c && c->Root()->started)
        throw std::logic_error(std::string("tween: ") + what + " after the tween started playing");
    return c;
}

bool Tween::IsActive() const { return core() != nullptr; }

void Tween::Kill(bool complete) const {
    if (detail::Core* c = core()) TweenManager::Instance().Kill(c, complete);
}

Tween Tween::SetEase(Ease ease) const {
    if (detail::Core* c = core()) {
        if (c->IsSequence()) throw std::logic_error("tween: a sequence has no ease of its own; ease its tweens");
        c->ease = ease;
    }
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    // The negated comparison rejects NaN as well as negative values, even when the handle is
    // inactive.
    if (!(seconds >= 0.0f)) throw std::invalid_argument("tween: delay must be 0 or more seconds, got " + std::to_string(seconds));
    if (detail::Core* c = editable("SetDelay")) {
        if (c->parent) throw std::logic_error("tween: SetDelay on a tween inside a sequence; place it with Insert");
        c->delay = seconds;
    }
    return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
    if (count == 0 || count < -1) throw std::invalid_argument("tween: loops must be -1 (endless) or 1 and more, got " + std::to_string(count));
    if (detail::Core* c = editable("SetLoops")) {
        if (c->parent) throw std::logic_error("tween: SetLoops on a tween inside a sequence; set loops before adding it");
        c->loops = count;
        c->loopType = type;
    }
    return *this;
}

Tween Tween::SetUpdate(bool unscaledTime) const {
    if (detail::Core* c = core()) c->unscaled = unscaledTime;
    return *this;
}

Tween Tween::SetLink(Object* owner) const {
    if (!owner) throw std::invalid_argument("tween: SetLink needs an object");
    if (detail::Core* c = core()) c->link = owner->lifetime();
    return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
    if (detail::Core* c = core()) c->onComplete = std::move(fn);
    return *this;
}

float Tween::Duration() const {
    detail::Core* c = core();
    return c ? static_cast<float>(c->LoopDuration()) : 0.0f;
}

Sequence Sequence::Create() {
    return Sequence(TweenManager::Instance().Adopt(std::make_unique<detail::Sequence>()));
}

// The cast relies on the IsSequence test before it. A sequence with a parent is refused, so a
// nested one must be filled before it is added.
detail::Sequence* Sequence::sequence(const char* what) const {
    detail::Core* c = editable(what);
    if (!c) return nullptr;
    if (!c->IsSequence()) throw std::logic_error(std::string("tween: ") + what + " on a tween that is not a sequence");
    if (c->parent) throw std::logic_error(std::string("tween: ") + what + " on a sequence inside another sequence");
    return static_cast<detail::Sequence*>(c);
}

// The tween must be active, without a parent, not started and not endless. These checks all come
// before Place, so a refused tween leaves the sequence unchanged.
void Sequence::Add(double start, const Tween& tween, const char* what) const {
    detail::Sequence* s = sequence(what);
    if (!s) return;
    if (!(start >= 0.0)) throw std::invalid_argument(std::string("tween: ") + what + " at a negative time");
    detail::Core* child = tween.core();
    if (!child) throw std::invalid_argument(std::string("tween: ") + what + " of a tween that is not active");
    if (child == s) throw std::invalid_argument(std::string("tween: ") + what + " of a sequence into itself");
    if (child->parent) throw std::logic_error(std::string("tween: ") + what + " of a tween already in a sequence");
    if (child->started) throw std::logic_error(std::string("tween: ") + what + " of a tween that already started playing");
    if (child->loops < 0) throw std::invalid_argument(std::string("tween: ") + what + " of a tween with endless loops");
    s->Place(start, child);
    s->lastPlaced = start;
}

// Starts the tween at the current end: in a sequence 2 s long it goes in at 2 and lastPlaced
// becomes 2, so a following Join starts at 2 as well.
Sequence Sequence::Append(const Tween& tween) const {
    if (detail::Sequence* s = sequence("Append")) Add(s->duration, tween, "Append");
    return *this;
}

Sequence Sequence::Join(const Tween& tween) const {
    if (detail::Sequence* s = sequence("Join")) Add(s->lastPlaced, tween, "Join");
    return *this;
}

Sequence Sequence::Insert(float atTime, const Tween& tween) const {
    Add(atTime, tween, "Insert");
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (!(seconds >= 0.0f)) throw std::invalid_argument("tween: AppendInterval needs 0 or more seconds");
    if (detail::Sequence* s = sequence("AppendInterval")) {
        // Taken before the extension, so Join lines up with the start of the gap: with duration 2
        // and 0.5 s added, Join uses 2 while ExtendTo gets 2.5.
        s->lastPlaced = s->duration;
        s->ExtendTo(s->duration + seconds);
    }
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> fn) const {
    if (detail::Sequence* s = sequence("AppendCallback")) {
        s->lastPlaced = s->duration;
        s->PlaceCallback(s->duration, std::move(fn));
    }
    return *this;
}

Sequence Sequence::InsertCallback(float atTime, std::function<void()> fn) const {
    if (!(atTime >= 0.0f)) throw std::invalid_argument("tween: InsertCallback at a negative time");
    if (detail::Sequence* s = sequence("InsertCallback")) {
        // Callbacks move lastPlaced too, so a Join after one inserted at 1.5 starts its tween at
        // 1.5.
        s->lastPlaced = atTime;
        s->PlaceCallback(atTime, std::move(fn));
    }
    return *this;
}

}  // namespace engine::tween
