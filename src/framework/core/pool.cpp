/*
 * Pools plain objects that it owns through the entries of a map, with a stack of pointers to the
 * free ones. Objects come from the stack or from Create and return through the recycle callback to
 * GiveBack and Store. Forgotten objects move to a separate list, which keeps handed-out pointers
 * valid.
 */
#include "framework/core/pool.h"

#include <spdlog/spdlog.h>

namespace framework {

Pool::Pool(CreateFunction createFunction) : createFunction_(std::move(createFunction)) {}

Pool::~Pool() = default;

// The free stack's room grows by doubling: the first object reserves 2 places, the third 6, unless
// the vector already holds more.
Pool::Entry* Pool::Create() {
    if (!createFunction_) return nullptr;
    std::unique_ptr<IPoolObject> made = createFunction_();
    if (!made) return nullptr;
    const std::uint32_t id = itemInstanceId_++;
    made->OnCreate(id);
    made->OnPoolObjectInit();
    // Map elements do not move, so the pointer captured below stays good until the entry is
    // erased.
    Entry& entry = allObjects_.emplace(id, Entry{id, std::move(made), false}).first->second;
    // Made once here, so handing out and giving back never build a callback.
    entry.object->SetRecycleFunction([this, e = &entry] { GiveBack(e); });
    // Room for every object on the free stack, so giving back never allocates.
    if (freeObjectStack_.capacity() < allObjects_.size()) freeObjectStack_.reserve(2 * allObjects_.size());
    return &entry;
}

IPoolObject* Pool::GetObjectFromPool() {
    if (!freeObjectStack_.empty()) {
        Entry* entry = freeObjectStack_.back();
        freeObjectStack_.pop_back();
        entry->free = false;
        entry->object->SetIsUsing(true);
        entry->object->OnPoolObjectReset();
        return entry->object.get();
    }
    Entry* entry = Create();
    if (!entry) return nullptr;
    entry->object->SetIsUsing(true);
    return entry->object.get();
}

void Pool::GiveBack(Entry* entry) {
    if (entry->free) {
        spdlog::warn("Pool: object {} is already free; giving it back again is ignored", entry->id);
        return;
    }
    Store(entry);
}

void Pool::Store(Entry* entry) {
    // Set before the hooks, so a second give-back from inside one is ignored instead of pushing
    // the entry twice.
    entry->free = true;
    entry->object->OnBeforeRecycle();
    freeObjectStack_.push_back(entry);
    entry->object->OnAfterRecycle();
    entry->object->SetIsUsing(false);
}

void Pool::RecycleUsingObjects() {
    // By id, so a hook that touches the pool cannot leave us holding a stale iterator.
    scratch_.clear();
    for (auto& [id, entry] : allObjects_)
        if (!entry.free) scratch_.push_back(id);
    for (std::uint32_t id : scratch_) {
        auto it = allObjects_.find(id);
        // An earlier object's hooks may have changed the books, so the id is looked up afresh.
        if (it != allObjects_.end() && !it->second.free) it->second.object->RecycleToPool();
    }
}

void Pool::ReleaseFreeObjects() {
    while (!freeObjectStack_.empty()) {
        Entry* entry = freeObjectStack_.back();
        freeObjectStack_.pop_back();
        // Ownership is taken out of the entry so the object survives the erase; it is deleted at
        // the end of this pass, after OnDispose.
        std::unique_ptr<IPoolObject> object = std::move(entry->object);
        object->SetRecycleFunction(nullptr);
        allObjects_.erase(entry->id);
        object->OnDispose();
    }
}

void Pool::Unlink(std::map<std::uint32_t, Entry>::iterator it) {
    it->second.object->SetRecycleFunction(nullptr);
    unlinked_.push_back(std::move(it->second.object));
    allObjects_.erase(it);
}

void Pool::Dispose(bool recycleUsingObject) {
    if (recycleUsingObject) RecycleUsingObjects();
    // What is still in the map after this was handed out, and Unlink keeps it alive.
    ReleaseFreeObjects();
    while (!allObjects_.empty()) Unlink(allObjects_.begin());
    freeObjectStack_.clear();
}

void Pool::PreLoad(int num) {
    if (num <= 0 || freeObjectStack_.size() >= static_cast<std::size_t>(num)) return;
    // Asking for 4 with 1 free makes 3; the early return rules out a negative difference.
    const std::size_t missing = static_cast<std::size_t>(num) - freeObjectStack_.size();
    for (std::size_t i = 0; i < missing; ++i) {
        Entry* entry = Create();
        if (!entry) return;
        Store(entry);
    }
}

void Pool::RemoveUnlinkUsingObjects() {
    for (auto it = allObjects_.begin(); it != allObjects_.end();) {
        // Taken first because Unlink erases the current element.
        auto next = std::next(it);
        if (!it->second.free) Unlink(it);
        it = next;
    }
}

}  // namespace framework
