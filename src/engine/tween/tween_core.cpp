/*
 * Moves tweens and timelines to a given local time and recycles the memory they use. Goto takes
 * off the delay, splits the rest into a loop number and a position, and hands both to the virtual
 * Advance. A Tweener turns the position into an eased fraction for Apply; a Sequence turns it into
 * a stretch of its timeline and calls Goto on the children there, so nested sequences follow the
 * same path. Death is a flag looked up through the parents and checked again after callbacks,
 * since a callback may kill the tree that is running it.
 */
#include "engine/tween/tween_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/math/math.h"
#include "engine/memory/free_blocks.h"

namespace engine::tween::detail {

namespace {
// Free blocks by size class (multiples of 16 bytes); bigger tweens use the heap directly.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 32;
template <std::size_t... C>
constexpr std::array<FreeBlocks, sizeof...(C)> MakeClasses(std::index_sequence<C...>) {
    return {FreeBlocks((C == 0 ? 1 : C) * kGrain)...};
}
constinit std::array<FreeBlocks, kClasses> gFreeBlocks = MakeClasses(std::make_index_sequence<kClasses>{});

// Rounds up, so 40 bytes fall in class 3 (48-byte blocks). The last recycled class is 31, which
// covers sizes up to 496 bytes.
std::size_t SizeClass(std::size_t size) { return (size + kGrain - 1) / kGrain; }

// Spare item lists, emptied but keeping their capacity.
std::vector<std::vector<Sequence::Item>>& SpareItems() {
    // The list is never destroyed, so a sequence that dies during static teardown can still hand
    // its storage back.
    static auto* spare = new std::vector<std::vector<Sequence::Item>>();
    return *spare;
}
constexpr std::size_t kMaxSpareItems = 64;
constexpr std::size_t kFirstItems = 16;
}  // namespace

void* Core::operator new(std::size_t size) {
    const std::size_t c = SizeClass(size);
    return c < kClasses ? gFreeBlocks[c].Take() : ::operator new(size);
}

void Core::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    // The virtual destructor makes `size` that of the real type, so the block returns to the class
    // it was taken from.
    const std::size_t c = SizeClass(size);
    if (c < kClasses)
        gFreeBlocks[c].Give(p);
    else
        ::operator delete(p);
}

Sequence::Sequence() {
    auto& spare = SpareItems();
    if (!spare.empty()) {
        items = std::move(spare.back());
        spare.pop_back();
    }
    // Room for a score pulse's or a flash's items at once, so a list handed on never grows in a run.
    if (items.capacity() < kFirstItems) items.reserve(kFirstItems);
}

Sequence::~Sequence() {
    if (items.capacity() == 0) return;
    // Destroys the callbacks with what they captured; the children are plain pointers here and are
    // left alone.
    items.clear();
    auto& spare = SpareItems();
    if (spare.capacity() < kMaxSpareItems) spare.reserve(kMaxSpareItems);
    if (spare.size() < kMaxSpareItems) spare.push_back(std::move(items));
}

double Core::Span() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return delay + LoopDuration() * loops;
}

bool Core::Dead() const {
    for (const Core* c = this; c; c = c->parent)
        if (c->killed) return true;
    return false;
}

Core* Core::Root() {
    Core* c = this;
    while (c->parent) c = c->parent;
    return c;
}

void Core::KillQuietly() { Root()->killed = true; }

bool Core::TargetsAlive() const {
    return (!target || target->target) && (!link || link->target);
}

void Core::Goto(double tau) {
    if (Dead()) return;
    if (!TargetsAlive()) {
        KillQuietly();
        return;
    }
    double t = tau - delay;
    if (t < -kTimeEpsilon) {
        // Still in the delay; moving back into it (a yoyo sequence) shows the start again.
        if (!started) return;
        t = 0.0;
    }
    t = std::max(t, 0.0);
    busy = true;
    if (!started) {
        started = true;
        BeginPlay();
    }
    lastTau = tau;
    const double d = LoopDuration();
    std::int64_t loop = 0;
    double pos = 0.0;
    bool done = false;
    if (d <= kTimeEpsilon) {
        // Instantaneous: one pass, straight to the end.
        loop = std::max(loops, 1) - 1;
        pos = d;
        done = true;
    } else if (loops >= 0 && t >= d * std::max(loops, 1) - kTimeEpsilon) {
        loop = std::max(loops, 1) - 1;
        pos = d;
        done = true;
    } else {
        // With loops of 0.5 s, t = 1.2 gives loop 2 and position 0.2.
        const double q = std::floor(t / d);
        loop = static_cast<std::int64_t>(q);
        pos = t - q * d;
    }
    // BeginPlay may have run a getter that killed the tween. Advance must still see the old
    // curLoop, from which a sequence works out the loops it has to catch up on, so curLoop is set
    // afterwards.
    if (!Dead()) Advance(loop, pos);
    curLoop = loop;
    if (done && !completed && !Dead()) {
        completed = true;
        if (onComplete) onComplete();
    }
    busy = false;
}

void Tweener::Advance(std::int64_t loop, double pos) {
    if (!TargetsAlive()) {
        KillQuietly();
        return;
    }
    const double d = LoopDuration();
    double p = d <= kTimeEpsilon ? 1.0 : pos / d;
    if (p > 1.0 - kTimeEpsilon / std::max(d, kTimeEpsilon)) p = 1.0;
    // Mirrored before easing, so a backward loop retraces the same curve: a quarter into loop 1
    // shows the value of three quarters into loop 0.
    if (loopType == LoopType::Yoyo && loop % 2 == 1) p = 1.0 - p;
    Apply(Evaluate(ease, static_cast<float>(p)));
}

// `started` stays set, so the next loop plays from the start value captured the first time instead
// of reading it again.
void Tweener::Rewind() {
    if (started && TargetsAlive()) Apply(0.0f);
    completed = false;
    lastTau = -1.0;
    curLoop = -1;
}

void CounterTweener::Apply(float e) {
    const float v = static_cast<float>(from) + static_cast<float>(to - from) * e;
    // The ends use the integers themselves, as a float cannot hold every large int.
    const int n = e >= 1.0f ? to : (e <= 0.0f ? from : math::RoundToInt(v));
    if (n == last_) return;
    last_ = n;
    set(n);
}

std::size_t Sequence::UpperBound(double start) const {
    auto it = std::upper_bound(items.begin(), items.end(), start,
                               [](double s, const Item& item) { return s < item.start; });
    return static_cast<std::size_t>(it - items.begin());
}

void Sequence::Place(double start, Core* child) {
    child->parent = this;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(UpperBound(start)), Item{start, child, {}});
    ExtendTo(start + child->Span());
}

void Sequence::PlaceCallback(double start, std::function<void()> fn) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(UpperBound(start)), Item{start, nullptr, std::move(fn)});
    ExtendTo(start);
}

void Sequence::ExtendTo(double end) { duration = std::max(duration, end); }

// Catches up loop by loop, so a long frame skips no callback. A 1 s Restart sequence going from
// 0.9 to 2.1 renders 0.9 to 1, then -1 to 1, then -1 to 0.1.
void Sequence::Advance(std::int64_t loop, double pos) {
    const double d = LoopDuration();
    if (curLoop < 0) curS_ = -1.0;
    std::int64_t at = std::max<std::int64_t>(curLoop, 0);
    while (at < loop) {
        const double end = Forward(at) ? d : 0.0;
        Render(curS_, end);
        if (Dead()) return;
        ++at;
        if (loopType == LoopType::Restart) {
            RewindChildren();
            curS_ = -1.0;
        } else {
            // The children stay where they are for the way back; clearing the flag lets their
            // OnComplete run again on a later forward pass.
            ResetCompletion();
            curS_ = end;
        }
    }
    const double s = Forward(loop) ? pos : d - pos;
    Render(curS_, s);
    curS_ = s;
}

// Forwards, a callback runs when a < start <= b; backwards, when b < start <= a, each within the
// epsilon. Neighbouring calls share an edge without running a callback twice in one direction.
void Sequence::Render(double a, double b) {
    constexpr double eps = kTimeEpsilon;
    if (b >= a) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (item.start > b + eps) break;
            if (!item.tween) {
                if (item.start > a + eps && item.callback) item.callback();
            } else {
                Core* c = item.tween;
                const double span = c->Span();
                if (c->completed && c->lastTau >= span - eps) continue;
                // Clamping finishes a child the step jumped over: start 0.2, span 0.5 and b = 1
                // give Goto(0.5).
                c->Goto(std::clamp(b - item.start, 0.0, span));
            }
            if (Dead()) return;
        }
    } else {
        for (std::size_t i = items.size(); i-- > 0;) {
            Item& item = items[i];
            if (!item.tween) {
                if (item.start > b + eps && item.start <= a + eps && item.callback) item.callback();
            } else {
                Core* c = item.tween;
                const double lt = std::clamp(b - item.start, 0.0, c->Span());
                if (c->started && c->lastTau > lt + eps) c->Goto(lt);
            }
            if (Dead()) return;
        }
    }
}

void Sequence::RewindChildren() {
    // Last to first, so when several children animate the same property, the start value of the
    // earliest is the one left showing.
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].tween) items[i].tween->Rewind();
}

void Sequence::ResetCompletion() {
    for (auto& item : items)
        if (item.tween) item.tween->completed = false;
}

void Sequence::Rewind() {
    RewindChildren();
    completed = false;
    lastTau = -1.0;
    curLoop = -1;
    curS_ = -1.0;
}

}  // namespace engine::tween::detail
