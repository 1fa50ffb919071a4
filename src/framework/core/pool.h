#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/pool_object.h"

namespace framework {

// The operations every pool offers, so groups can hold plain and scene pools alike.
class IPool {
public:
    virtual ~IPool() = default;

    // A free object (most recently given back first), reset; or a new one as the factory made it.
    // Null only when the factory yields nothing.
    virtual IPoolObject* GetObjectFromPool() = 0;
    // Gives back every handed-out object.
    virtual void RecycleUsingObjects() = 0;
    // Destroys every free object.
    virtual void ReleaseFreeObjects() = 0;
    // Optionally gives back the handed-out objects, then destroys the free ones and forgets the rest.
    virtual void Dispose(bool recycleUsingObject) = 0;
    // Grows the free objects to `num`; never shrinks.
    virtual void PreLoad(int num) = 0;
    // Forgets every handed-out object: it lives on, and giving it back does nothing.
    virtual void RemoveUnlinkUsingObjects() = 0;

    // Objects the pool knows, free or handed out.
    virtual std::size_t ObjectCount() const = 0;
    virtual std::size_t FreeCount() const = 0;
};

// A pool of plain objects.
//
// Ownership: the pool owns every object it makes and hands out raw pointers. Objects it destroys
// (ReleaseFreeObjects, Dispose) are deleted at once. Handed-out objects it forgets
// (RemoveUnlinkUsingObjects, Dispose without recycling) stay alive, unpooled, until the Pool itself
// is destroyed; so a Pool must outlive every pointer it handed out.
//
// Giving back an object that is already free is ignored with a warning, so the free stack never
// holds an object twice.
class Pool : public IPool {
public:
    using CreateFunction = std::function<std::unique_ptr<IPoolObject>()>;

    explicit Pool(CreateFunction createFunction);
    ~Pool() override;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    IPoolObject* GetObjectFromPool() override;
    void RecycleUsingObjects() override;
    void ReleaseFreeObjects() override;
    void Dispose(bool recycleUsingObject) override;
    void PreLoad(int num) override;
    void RemoveUnlinkUsingObjects() override;
    std::size_t ObjectCount() const override { return allObjects_.size(); }
    std::size_t FreeCount() const override { return freeObjectStack_.size(); }

private:
    struct Entry {
        std::uint32_t id = 0;
        std::unique_ptr<IPoolObject> object;
        bool free = false;
    };
    Entry* Create();
    void GiveBack(Entry* entry);
    void Store(Entry* entry);
    void Unlink(std::map<std::uint32_t, Entry>::iterator it);

    std::uint32_t itemInstanceId_ = 0;
    CreateFunction createFunction_;
    // Ordered by id so bulk operations run in creation order.
    std::map<std::uint32_t, Entry> allObjects_;
    std::vector<Entry*> freeObjectStack_;
    std::vector<std::unique_ptr<IPoolObject>> unlinked_;
    std::vector<std::uint32_t> scratch_;
};

}  // namespace framework
