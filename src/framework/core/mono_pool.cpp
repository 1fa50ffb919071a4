/*
 * Pools scene objects through a map of entries by id and a stack of pointers to the free ones.
 * Create makes an object and ties its recycle callback to GiveBack; its caller then hands the
 * object out or puts it away with Store. GetObjectFromPool tries the stack first and falls back to
 * Create. The engine may destroy an object behind the pool's back, so entries hold weak
 * references. The callback points at its entry, so it is cleared before an object that still
 * exists leaves the books.
 */
#include "framework/core/mono_pool.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "framework/core/mono_pool_object.h"

namespace framework {

// The factory is set only after the component exists; a pool whose factory is empty yields null
// from GetObjectFromPool.
MonoPool* MonoPool::BuildPool(CreateFunction createFunction, bool dontDestroy, std::string poolName) {
    engine::Node* host = engine::Node::Create(std::move(poolName));
    auto* pool = host->AddComponent<MonoPool>();
    if (dontDestroy) engine::DontDestroyOnLoad(host);
    pool->createFunction_ = std::move(createFunction);
    return pool;
}

MonoPool* MonoPool::BuildPool(const engine::Node* res, bool dontDestroy, std::string poolName) {
    return BuildPool<MonoPoolObject>(res, dontDestroy, std::move(poolName));
}

MonoPool* MonoPool::BuildFromTemplate(const engine::Node* res, bool dontDestroy, std::string poolName,
                                      Attach attach) {
    if (!res) throw std::invalid_argument("MonoPool '" + poolName + "': no template given");
    // The game finds the pool-object component by type; a second one would hide ours.
    if (res->GetComponent<IMonoPoolObject>())
        throw std::invalid_argument("MonoPool '" + poolName + "': template '" + res->name() +
                                    "' already carries a pool-object component");
    // Held weakly because the factory is kept for the pool's whole life and the template may go
    // first; each creation checks it again and throws with the label built here.
    engine::Weak<const engine::Node> source(res);
    std::string label = "MonoPool '" + poolName + "': template '" + res->name() + "' was destroyed";
    return BuildPool(
        [source, attach, label]() -> IMonoPoolObject* {
            const engine::Node* templateNode = source.get();
            if (!templateNode) throw std::logic_error(label);
            return attach(templateNode->Instantiate());
        },
        dontDestroy, std::move(poolName));
}

MonoPool::~MonoPool() {
    // Handed-out objects may outlive us; their callbacks must not reach a dead pool.
    for (auto& [id, entry] : allObjects_)
        if (entry.life) entry.object->SetRecycleFunction(nullptr);
}

// Stricter than testing life alone: an object or node already marked for destruction still exists,
// so its methods can be called, but it must not be handed out.
bool MonoPool::Entry::Alive() const {
    const engine::Object* o = life.get();
    return o && !o->destroyPending() && !object->OwnerGameObject()->destroyPending();
}

// The new entry is neither free nor on the stack, so the caller must either hand it out or pass it
// to Store.
MonoPool::Entry* MonoPool::Create() {
    if (!createFunction_) return nullptr;
    IMonoPoolObject* made = createFunction_();
    if (!made) return nullptr;
    auto* asObject = dynamic_cast<engine::Object*>(made);
    if (!asObject || !made->OwnerGameObject() || !made->OwnerGameObject()->isLive())
        throw std::logic_error("MonoPool '" + node()->name() +
                               "': the factory must return a component on a node in the scene");
    const std::uint32_t id = itemInstanceId_++;
    // OnCreate has to come before SetRecycleFunction, since MonoPoolObject clears its callback
    // there.
    made->OnCreate(id);
    made->OnPoolObjectInit();
    // Map elements keep their address while others come and go, so the callback and the free stack
    // can hold plain Entry pointers until this entry is erased.
    Entry& entry = allObjects_.emplace(id, Entry{id, made, engine::Weak<engine::Object>(asObject), false})
                       .first->second;
    // Made once here, so handing out and giving back never build a callback.
    made->SetRecycleFunction([this, e = &entry] { GiveBack(e); });
    // Room for every object on the free stack, so giving back never allocates.
    if (freeObjectStack_.capacity() < allObjects_.size()) freeObjectStack_.reserve(2 * allObjects_.size());
    return &entry;
}

// A reused object gets OnPoolObjectReset; a new one does not and is returned as the factory left
// it, apart from the creation hooks.
IMonoPoolObject* MonoPool::GetObjectFromPool() {
    while (!freeObjectStack_.empty()) {
        Entry* entry = freeObjectStack_.back();
        freeObjectStack_.pop_back();
        if (!entry->Alive()) {
            // Destroyed while free (by game code, or it is going with our node).
            if (entry->life) entry->object->SetRecycleFunction(nullptr);
            allObjects_.erase(entry->id);
            continue;
        }
        IMonoPoolObject* object = entry->object;
        entry->free = false;
        object->SetIsUsing(true);
        // Moved off the pool's node, so that it no longer goes when that node is destroyed.
        object->OwnerTransform()->SetParent(nullptr, true);
        object->OnPoolObjectReset();
        return object;
    }
    Entry* entry = Create();
    if (!entry) return nullptr;
    entry->object->SetIsUsing(true);
    return entry->object;
}

void MonoPool::GiveBack(Entry* entry) {
    if (entry->free) {
        spdlog::warn("MonoPool '{}': object {} is already free; giving it back again is ignored", node()->name(),
                     entry->id);
        return;
    }
    Store(entry);
}

// The entry is marked free before the hooks run, so giving the object back again from inside one
// ends at the check in GiveBack. IsUsing stays true until both hooks are done.
void MonoPool::Store(Entry* entry) {
    IMonoPoolObject* object = entry->object;
    entry->free = true;
    object->OnBeforeRecycle();
    freeObjectStack_.push_back(entry);
    object->OwnerTransform()->SetParent(node(), true);
    object->OnAfterRecycle();
    object->SetIsUsing(false);
}

void MonoPool::RecycleUsingObjects() {
    // By id, so a hook that touches the pool cannot leave us holding a stale iterator.
    scratch_.clear();
    for (auto it = allObjects_.begin(); it != allObjects_.end();) {
        auto next = std::next(it);
        Entry& entry = it->second;
        if (!entry.free) {
            // An object that is only marked for destruction meets neither branch: it is not
            // recycled, and its entry stays until the object is really gone.
            if (entry.Alive())
                scratch_.push_back(entry.id);
            else if (!entry.life)
                allObjects_.erase(it);  // destroyed while handed out: nothing to give back
        }
        it = next;
    }
    for (std::uint32_t id : scratch_) {
        auto it = allObjects_.find(id);
        // Looked up and tested again because recycling an earlier object may have freed, destroyed
        // or dropped this one.
        if (it != allObjects_.end() && !it->second.free && it->second.Alive()) it->second.object->RecycleToPool();
    }
}

void MonoPool::ReleaseFreeObjects() {
    while (!freeObjectStack_.empty()) {
        Entry* entry = freeObjectStack_.back();
        freeObjectStack_.pop_back();
        IMonoPoolObject* object = entry->object;
        // Read before the erase, which destroys the entry. Testing life rather than Alive means
        // objects already marked for destruction still get their disposal hooks.
        const bool alive = static_cast<bool>(entry->life);
        if (alive) object->SetRecycleFunction(nullptr);
        allObjects_.erase(entry->id);
        if (alive) {
            object->BeforeDispose();
            object->OnDispose();
        }
    }
}

// Recycling comes first so that those objects are free in time to be released. With 3 free and 2
// handed out, true releases all 5, while false releases 3 and unlinks 2.
void MonoPool::Dispose(bool recycleUsingObject) {
    if (recycleUsingObject) RecycleUsingObjects();
    ReleaseFreeObjects();
    for (auto& [id, entry] : allObjects_)
        if (entry.life) entry.object->SetRecycleFunction(nullptr);
    allObjects_.clear();
    freeObjectStack_.clear();
    engine::Destroy(node());
}

void MonoPool::PreLoad(int num) {
    if (num <= 0 || freeObjectStack_.size() >= static_cast<std::size_t>(num)) return;
    // The test above keeps this from wrapping below zero. Asking for 5 with 2 free makes 3 more.
    const std::size_t missing = static_cast<std::size_t>(num) - freeObjectStack_.size();
    for (std::size_t i = 0; i < missing; ++i) {
        Entry* entry = Create();
        if (!entry) return;
        entry->object->OnPreload();
        Store(entry);
    }
}

// The visitor must not make the pool drop entries, because the loop walks the map itself.
void MonoPool::ForEachFree(const std::function<void(IMonoPoolObject&)>& visit) {
    for (auto& [id, entry] : allObjects_)
        if (entry.free && entry.Alive()) visit(*entry.object);
}

void MonoPool::RemoveUnlinkUsingObjects() {
    for (auto it = allObjects_.begin(); it != allObjects_.end();) {
        auto next = std::next(it);
        Entry& entry = it->second;
        if (!entry.free) {
            // Cleared before the erase, as the callback holds a pointer to this entry.
            if (entry.life) entry.object->SetRecycleFunction(nullptr);
            allObjects_.erase(it);
        }
        it = next;
    }
}

}  // namespace framework
