/*
 * Keeps listeners under rising ids and turns a press into a task posted to the engine, which calls
 * the newest one.
 */
#include "engine/input/back_key.h"

#include "engine/scene/engine.h"
#include "engine/scene/services.h"

namespace engine::input {

namespace {
ServiceSlot<BackKey> g_instance("BackKey");
}  // namespace

BackKey& BackKey::Instance() {
    return g_instance.Get([] { return new BackKey(); });
}

bool BackKey::HasInstance() { return g_instance.has(); }

int BackKey::Add(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void BackKey::Remove(int id) { listeners_.erase(id); }

bool BackKey::Press() {
    if (listeners_.empty()) return false;
    // Ids only grow until Reset, so the last key is the newest: with 1, 2 and 3 added and 3
    // removed, 2 is called.
    const int id = listeners_.rbegin()->first;
    if (!Engine::HasInstance()) return false;
    // Looked up again when delivered: a listener removed meanwhile gets nothing.
    Engine::Instance().Post([this, id, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        if (auto it = listeners_.find(id); it != listeners_.end()) {
            // Copied because the listener may remove itself while it runs.
            Listener copy = it->second;
            if (copy) copy();
        }
    });
    return true;
}

void BackKey::Reset() {
    listeners_.clear();
    nextId_ = 1;
}

}  // namespace engine::input
