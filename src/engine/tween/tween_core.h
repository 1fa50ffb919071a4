#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/object.h"
#include "engine/tween/ease.h"

namespace engine::tween {

enum class LoopType {
    Restart,  // every loop plays from the start again
    Yoyo,     // every second loop plays backwards
};

namespace detail {

// Frame times are sums of 32-bit steps; a time this close to a mark counts as having reached it,
// so a 0.5 s tween ends on the 25th frame of 0.02 s and not one frame late.
inline constexpr double kTimeEpsilon = 1e-5;

// One tween or sequence as the manager keeps it. Time is local: 0 is the moment the tween was
// made (root) or its place in its sequence (nested); the delay comes first, then the loops.
class Core {
public:
    virtual ~Core() = default;

    // Tweens are made and dropped many times a second (every score pulse is a few); their
    // storage is recycled by size rather than taken from the heap each time. Main thread only.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // Length of one loop.
    virtual double LoopDuration() const { return duration; }
    // Delay plus every loop; infinite for endless loops.
    double Span() const;
    virtual bool IsSequence() const { return false; }

    // Puts the tween at local time `tau` (forwards or backwards), capturing start values on the
    // way in and running callbacks that the move crosses.
    void Goto(double tau);
    // Back to the state before it played, start values shown; used when a sequence loops.
    virtual void Rewind() = 0;

    // True once this tween or any sequence holding it was killed.
    bool Dead() const;
    Core* Root();
    // Stops the whole tree without completing it (a target went away).
    void KillQuietly();

    // Configuration.
    double duration = 0.0;
    double delay = 0.0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool unscaled = false;
    std::function<void()> onComplete;
    std::shared_ptr<Lifetime> target;  // the object animated; its death stops the tween
    std::shared_ptr<Lifetime> link;    // a further object whose death stops the tween

    // Bookkeeping.
    Core* parent = nullptr;
    std::uint32_t slot = 0;
    std::int64_t createdFrame = 0;
    double elapsed = 0.0;     // root clock
    double lastTau = -1.0;    // last local time shown; -1 before the first
    std::int64_t curLoop = -1;
    bool started = false;     // past the delay at least once: start values captured
    bool completed = false;
    bool killed = false;
    bool busy = false;        // inside Goto (callbacks may run)

protected:
    bool TargetsAlive() const;
    virtual void BeginPlay() {}
    virtual void Advance(std::int64_t loop, double pos) = 0;
};

// A tween of one value: start captured when it begins, eased towards its end.
class Tweener : public Core {
public:
    void Rewind() override;

protected:
    void Advance(std::int64_t loop, double pos) override;
    // `e` is the eased fraction; exactly 0 and 1 at the ends.
    virtual void Apply(float e) = 0;
};

template <class T>
T LerpExact(const T& from, const T& to, float e) {
    if (e >= 1.0f) return to;
    if (e <= 0.0f) return from;
    return from + (to - from) * e;
}

template <class T>
class ValueTweener final : public Tweener {
public:
    std::function<T()> get;  // empty when the start is given
    std::function<void(T)> set;
    T from{};
    T to{};

protected:
    void BeginPlay() override {
        if (get) from = get();
    }
    void Apply(float e) override { set(LerpExact(from, to, e)); }
};

// Whole numbers for a counting text: the setter hears each new rounded value once.
class CounterTweener final : public Tweener {
public:
    std::function<void(int)> set;
    int from = 0;
    int to = 0;

protected:
    void BeginPlay() override { last_ = std::numeric_limits<int>::min(); }
    void Apply(float e) override;

private:
    int last_ = std::numeric_limits<int>::min();
};

class Sequence final : public Core {
public:
    struct Item {
        double start = 0.0;
        Core* tween = nullptr;           // null for a callback
        std::function<void()> callback;
    };

    // The item list's storage is handed from one sequence to the next.
    Sequence();
    ~Sequence() override;

    bool IsSequence() const override { return true; }
    void Rewind() override;
    // Places a child or a callback; children come in start order, equal starts in call order.
    void Place(double start, Core* child);
    void PlaceCallback(double start, std::function<void()> fn);
    void ExtendTo(double end);

    std::vector<Item> items;
    double lastPlaced = 0.0;  // where Join puts the next child

protected:
    void Advance(std::int64_t loop, double pos) override;

private:
    bool Forward(std::int64_t loop) const { return loopType == LoopType::Restart || loop % 2 == 0; }
    // Plays the items between sequence times a and b (a = -1: from before the start).
    void Render(double a, double b);
    void RewindChildren();
    void ResetCompletion();
    std::size_t UpperBound(double start) const;

    double curS_ = -1.0;
};

}  // namespace detail
}  // namespace engine::tween
