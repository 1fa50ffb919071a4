#include "engine/scene/services.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>

#include <spdlog/spdlog.h>

namespace engine {

namespace {
// Guards the chain of owners and their lists; services may be made on any thread.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
Services* g_current = nullptr;
}  // namespace

Services::Services() {
    std::lock_guard lock(Lock());
    previous_ = g_current;
    g_current = this;
}

Services::~Services() {
    {
        std::lock_guard lock(Lock());
        ending_ = true;
    }
    // Newest first. A service that makes another as it ends (it should not) has that one
    // adopted here too, and ended in turn.
    for (;;) {
        Entry entry{typeid(void), {}, {}};
        {
            std::lock_guard lock(Lock());
            if (entries_.empty()) break;
            entry = std::move(entries_.back());
            entries_.pop_back();
        }
        Run(entry);
    }
    std::lock_guard lock(Lock());
    if (g_current == this) {
        g_current = previous_;
    } else {
        // Owners normally end in the reverse of their making; one that ends early leaves the chain.
        for (Services* s = g_current; s; s = s->previous_)
            if (s->previous_ == this) {
                s->previous_ = previous_;
                break;
            }
    }
}

bool Services::HasInstance() {
    std::lock_guard lock(Lock());
    return g_current != nullptr;
}

Services& Services::Instance() {
    std::lock_guard lock(Lock());
    if (!g_current) throw std::logic_error("Services: no owner of the process's services is current");
    return *g_current;
}

void Services::Adopt(std::type_index key, std::string name, std::function<void()> end) {
    std::lock_guard lock(Lock());
    Services* owner = g_current;
    if (!owner) return;
    auto& entries = owner->entries_;
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; })) return;
    if (owner->ending_) spdlog::warn("service {} was made while the services end; it is ended too", name);
    spdlog::debug("services: {} made", name);
    entries.push_back(Entry{key, std::move(name), std::move(end)});
}

bool Services::End(std::type_index key) {
    Entry entry{typeid(void), {}, {}};
    {
        std::lock_guard lock(Lock());
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
        if (it == entries_.end()) return false;
        entry = std::move(*it);
        entries_.erase(it);
    }
    Run(entry);
    return true;
}

bool Services::Holds(std::type_index key) const {
    std::lock_guard lock(Lock());
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
}

std::vector<std::string> Services::names() const {
    std::lock_guard lock(Lock());
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.name);
    return out;
}

void Services::Run(Entry& entry) {
    // An owner ends from destructors: a failing service is logged, and the others still end.
    try {
        if (entry.end) entry.end();
    } catch (const std::exception& e) {
        spdlog::error("service {} failed as it ended: {}", entry.name, e.what());
    } catch (...) {
        spdlog::error("service {} failed as it ended", entry.name);
    }
}

}  // namespace engine
