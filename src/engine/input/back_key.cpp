#include "engine/input/back_key.h"

#include "engine/scene/engine.h"

namespace engine::input {

BackKey& BackKey::Get() {
    static BackKey instance;
    return instance;
}

int BackKey::Add(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void BackKey::Remove(int id) { listeners_.erase(id); }

bool BackKey::Press() {
    if (listeners_.empty()) return false;
    const int id = listeners_.rbegin()->first;
    Engine* engine = Engine::TryGet();
    if (!engine) return false;
    // Looked up again when delivered: a listener removed meanwhile gets nothing.
    engine->Post([this, id] {
        if (auto it = listeners_.find(id); it != listeners_.end()) {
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
