/*
 * Keeps each tween in a numbered slot, hands out handles to it and steps the root tweens once per
 * frame. A handle carries manager id, slot and generation, and Resolve turns it back into a core
 * only while all three still match. Killing or completing a tween marks it and outdates its
 * handles, but the core stays in its slot until the sweep at the end of Update. That delay lets
 * callbacks kill tweens, or make new ones, while the walk is under way.
 */
#include "engine/tween/tween_manager.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "engine/time/time.h"

namespace engine::tween {

namespace {
Weak<TweenManager> g_current;
// Starts at 1 because a default handle holds manager 0 and must not match. A new manager gets a
// new id, so handles from an earlier one do not resolve.
std::uint32_t g_nextId = 1;
}  // namespace

TweenManager& TweenManager::Instance() {
    if (TweenManager* m = g_current.get()) return *m;
    Engine& engine = Engine::Instance();
    if (engine.stopping()) throw std::logic_error("TweenManager: no tween can start while the engine stops");
    Node* node = Node::Create(kNodeName);
    engine.DontDestroyOnLoad(node);
    auto* manager = node->AddComponent<TweenManager>();
    manager->id_ = g_nextId++;
    // Room for the most tweens a busy run has at once (a score pulse and colour flash for each
    // award, the popups, the flying diamonds), so a new peak in the middle of a run grows nothing.
    manager->slots_.reserve(kFirstRoom);
    manager->free_.reserve(kFirstRoom);
    manager->roots_.reserve(kFirstRoom);
    g_current = manager;
    return *manager;
}

bool TweenManager::HasInstance() { return g_current.get() != nullptr; }

Tween TweenManager::Adopt(std::unique_ptr<detail::Core> core) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    core->slot = slot;
    core->createdFrame = Time::frameCount();
    slots_[slot].core = std::move(core);
    roots_.push_back(slot);
    return Tween(id_, slot, slots_[slot].generation);
}

// A child that has finished inside a live sequence still resolves, because only its root's state
// is tested.
detail::Core* TweenManager::Resolve(const Tween& handle) const {
    if (handle.manager_ != id_ || handle.slot_ >= slots_.size()) return nullptr;
    const Slot& s = slots_[handle.slot_];
    if (s.generation != handle.generation_ || !s.core) return nullptr;
    detail::Core* root = s.core->Root();
    if (root->killed || (root->completed && !root->parent)) return nullptr;
    return s.core.get();
}

void TweenManager::Invalidate(detail::Core* core) {
    ++slots_[core->slot].generation;
    if (core->IsSequence())
        for (auto& item : static_cast<detail::Sequence*>(core)->items)
            if (item.tween) Invalidate(item.tween);
}

void TweenManager::Kill(detail::Core* core, bool complete) {
    if (core->parent) {
        spdlog::warn("tween: a tween inside a sequence cannot be killed on its own; kill the sequence");
        return;
    }
    if (core->killed) return;
    // While the tween is inside Goto, a kill from its own callback must not enter Goto again, so
    // it then stops without completing.
    if (complete && !core->busy) {
        // Endless loops finish the loop they are in.
        if (core->loops < 0) core->loops = static_cast<int>(std::max<std::int64_t>(core->curLoop, 0) + 1);
        // An endless tween on loop 3 has just been given 4 loops, so its span is finite here.
        core->Goto(core->Span());
    }
    core->killed = true;
    Invalidate(core);
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    const Lifetime* life = target->lifetime().get();
    int n = 0;
    // Walks by index and reads the size each time, since completion callbacks may add roots. A
    // sequence is matched by its own target or link, not by those of its children.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        detail::Core* c = slots_[roots_[i]].core.get();
        if (!c || c->parent || c->killed || c->completed) continue;
        if (c->target.get() == life || c->link.get() == life) {
            Kill(c, complete);
            ++n;
        }
    }
    return n;
}

std::size_t TweenManager::activeCount() const {
    std::size_t n = 0;
    for (auto slot : roots_) {
        const detail::Core* c = slots_[slot].core.get();
        if (c && !c->parent && !c->killed && !c->completed) ++n;
    }
    return n;
}

void TweenManager::Update() {
    const std::int64_t frame = Time::frameCount();
    const double scaled = Time::deltaTime();
    const double unscaled = Time::unscaledDeltaTime();
    // Tweens made by callbacks during the walk join it at the end of the list.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        // Fetched through the slot on every step, because a callback may grow both vectors. The
        // core itself does not move, so `c` stays valid during Goto.
        detail::Core* c = slots_[roots_[i]].core.get();
        if (!c || c->parent || c->killed || c->completed) continue;
        if (c->createdFrame != frame) c->elapsed += c->unscaled ? unscaled : scaled;
        c->Goto(c->elapsed);
        if (c->completed && !c->killed) Invalidate(c);
    }
    // Closes the gaps in place and keeps play order: 3, 5, 7 with 5 finished becomes 3, 7.
    std::size_t w = 0;
    for (std::size_t r = 0; r < roots_.size(); ++r) {
        const std::uint32_t slot = roots_[r];
        detail::Core* c = slots_[slot].core.get();
        if (!c) continue;
        if (c->parent) continue;  // now owned by a sequence
        if (c->killed || c->completed) {
            Retire(slot);
            continue;
        }
        roots_[w++] = slot;
    }
    roots_.resize(w);
}

void TweenManager::Retire(std::uint32_t slot) {
    detail::Core* c = slots_[slot].core.get();
    // Children go first, while the item list that names them still exists. They left the play list
    // when the sequence took them, so their slots are freed here.
    if (c->IsSequence())
        for (auto& item : static_cast<detail::Sequence*>(c)->items)
            if (item.tween) Retire(item.tween->slot);
    ++slots_[slot].generation;
    slots_[slot].core.reset();
    free_.push_back(slot);
}

void TweenManager::OnDestroy() {
    // No callbacks: the engine or the persistent scene is going away.
    roots_.clear();
    slots_.clear();
    free_.clear();
}

}  // namespace engine::tween
