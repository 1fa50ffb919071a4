#pragma once

#include <functional>
#include <map>

namespace engine::input {

// The phone's back key (Escape on the desktop). A press is delivered to the newest listener only,
// on the main thread at the next tick, as a screen stack expects: the top screen handles it.
class BackKey {
public:
    using Listener = std::function<void()>;
    static BackKey& Get();

    // Returns an id for Remove.
    int Add(Listener listener);
    void Remove(int id);
    // True when a listener took it (it runs at the next tick).
    bool Press();
    void Reset();

private:
    BackKey() = default;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace engine::input
