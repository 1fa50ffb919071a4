#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "framework/core/pool.h"
#include "framework/core/pool_object.h"

namespace framework {

// A pool of scene objects. It lives on a node of its own, which parents its free objects; handed-out
// objects stand at the top of their scene. The engine owns every node: the pool only keeps track.
//
// Objects destroyed from outside (with their scene, or by game code) are dropped from the books the
// next time the pool meets them. When the pool itself goes, handed-out objects are unlinked, so
// giving them back afterwards does nothing. Giving back an object that is already free is ignored
// with a warning.
class MonoPool : public engine::Component, public IPool {
public:
    using CreateFunction = std::function<IMonoPoolObject*()>;

    // A pool on a new node named `poolName`, kept across scene loads when `dontDestroy`.
    static MonoPool* BuildPool(CreateFunction createFunction, bool dontDestroy, std::string poolName);
    // The same, making each object as a copy of `res` with a new MonoPoolObject on it.
    static MonoPool* BuildPool(const engine::Node* res, bool dontDestroy, std::string poolName);
    // The same, with a new T (a pool-object component) on each copy.
    template <class T>
    static MonoPool* BuildPool(const engine::Node* res, bool dontDestroy, std::string poolName);

    MonoPool() = default;
    ~MonoPool() override;

    IMonoPoolObject* GetObjectFromPool() override;
    void RecycleUsingObjects() override;
    void ReleaseFreeObjects() override;
    // Destroys the pool's node too, at the end of the frame.
    void Dispose(bool recycleUsingObject) override;
    void PreLoad(int num) override;
    void RemoveUnlinkUsingObjects() override;
    std::size_t ObjectCount() const override { return allObjects_.size(); }
    std::size_t FreeCount() const override { return freeObjectStack_.size(); }
    // Calls `visit` on every live object waiting in the pool, in creation order (set-up work that
    // readies them for what the run will ask of them).
    void ForEachFree(const std::function<void(IMonoPoolObject&)>& visit);

private:
    using Attach = IMonoPoolObject* (*)(engine::Node*);
    static MonoPool* BuildFromTemplate(const engine::Node* res, bool dontDestroy, std::string poolName,
                                       Attach attach);

    struct Entry {
        std::uint32_t id = 0;
        IMonoPoolObject* object = nullptr;
        engine::Weak<engine::Object> life;
        bool free = false;
        bool Alive() const;
    };
    Entry* Create();
    void GiveBack(Entry* entry);
    void Store(Entry* entry);

    std::uint32_t itemInstanceId_ = 0;
    CreateFunction createFunction_;
    // Ordered by id so bulk operations run in creation order.
    std::map<std::uint32_t, Entry> allObjects_;
    std::vector<Entry*> freeObjectStack_;
    std::vector<std::uint32_t> scratch_;
};

template <class T>
MonoPool* MonoPool::BuildPool(const engine::Node* res, bool dontDestroy, std::string poolName) {
    static_assert(std::is_base_of_v<engine::Component, T> && std::is_base_of_v<IMonoPoolObject, T>,
                  "a MonoPool adds a pool-object component to each copy");
    return BuildFromTemplate(res, dontDestroy, std::move(poolName),
                             [](engine::Node* copy) -> IMonoPoolObject* { return copy->AddComponent<T>(); });
}

}  // namespace framework
