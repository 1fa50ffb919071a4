#pragma once

#include <functional>
#include <map>
#include <memory>

namespace engine::input {

// The phone's back key (Escape on the desktop). A press is delivered to the newest listener only,
// on the main thread at the next tick, as a screen stack expects: the top screen handles it.
// A process service: made on first use, ended by the owner of the services.
class BackKey {
public:
    using Listener = std::function<void()>;
    static BackKey& Instance();
    static bool HasInstance();
    // Instance().Build() makes sure the service exists now.
    void Build() {}

    // Returns an id for Remove.
    int Add(Listener listener);
    void Remove(int id);
    // True when a listener took it (it runs at the next tick).
    bool Press();
    void Reset();

private:
    BackKey() = default;
    std::map<int, Listener> listeners_;
    // A press delivered after this instance ended finds the token gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int nextId_ = 1;
};

}  // namespace engine::input
