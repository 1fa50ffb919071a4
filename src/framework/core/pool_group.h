/*
 * Forwards pool operations by key, to one pool or to all of them in key order. Single-key calls go
 * through GetPool, which throws for an unknown key, so a null from GetPoolObjectFromPool can only
 * come from the pool itself.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/core/pool.h"
#include "framework/core/pool_object.h"

namespace framework {

// Several pools under keys. The group does not own its pools: a MonoPool belongs to its node, a
// plain Pool to whoever made it.
template <class Key>
class PoolGroup {
public:
    const std::map<Key, IPool*>& Pools() const { return pools_; }

    void AddPool(const Key& key, IPool* pool) {
        if (!pool) throw std::invalid_argument("PoolGroup: no pool given for key " + Describe(key));
        // emplace leaves an existing entry as it was, so a duplicate key throws without replacing
        // the first pool.
        if (!pools_.emplace(key, pool).second)
            throw std::invalid_argument("PoolGroup: key " + Describe(key) + " already has a pool");
    }
    // Forgets the entry; the pool itself is untouched.
    void RemovePool(const Key& key) { pools_.erase(key); }
    IPool& GetPool(const Key& key) const {
        auto it = pools_.find(key);
        if (it == pools_.end()) throw std::out_of_range("PoolGroup: no pool for key " + Describe(key));
        return *it->second;
    }
    bool HasPool(const Key& key) const { return pools_.find(key) != pools_.end(); }

    IPoolObject* GetPoolObjectFromPool(const Key& key) { return GetPool(key).GetObjectFromPool(); }
    void RecycleOnePoolUsingObjects(const Key& key) { GetPool(key).RecycleUsingObjects(); }
    // Walks the live map, so hooks run from here must not remove the pool being recycled.
    void RecycleAllUsingObjects() {
        for (auto& [key, pool] : pools_) pool->RecycleUsingObjects();
    }
    void ReleaseOnePoolFreeObjects(const Key& key) { GetPool(key).ReleaseFreeObjects(); }
    void ReleaseAllPoolFreeObjects() {
        for (auto& [key, pool] : pools_) pool->ReleaseFreeObjects();
    }
    void DisposeOnePool(const Key& key, bool recycleUsingObject) {
        GetPool(key).Dispose(recycleUsingObject);
        // Dropped after disposal because a MonoPool destroys its own node, which would leave this
        // pointer dangling.
        RemovePool(key);
    }
    void DisposeAllPool(bool recycleUsingObject) {
        // Taken out first, so a hook that touches the group cannot disturb the walk.
        auto pools = std::exchange(pools_, {});
        for (auto& [key, pool] : pools) pool->Dispose(recycleUsingObject);
    }
    void PreLoad(const Key& key, int num) { GetPool(key).PreLoad(num); }

private:
    // Renders a key for error messages: text \"ui\" gives 'ui' in quotes, the number 7 gives 7,
    // and an enum gives its underlying number.
    static std::string Describe(const Key& key) {
        if constexpr (std::is_convertible_v<const Key&, std::string_view>)
            return "'" + std::string(std::string_view(key)) + "'";
        else if constexpr (std::is_arithmetic_v<Key>)
            return std::to_string(key);
        else if constexpr (std::is_enum_v<Key>)
            return std::to_string(static_cast<std::underlying_type_t<Key>>(key));
        else
            return "(unprintable key)";
    }

    // Plain pointers, so a pool must be removed from the group before it is destroyed elsewhere.
    std::map<Key, IPool*> pools_;
};

}  // namespace framework
