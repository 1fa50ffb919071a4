#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "framework/core/type_name.h"

namespace framework {

// A process-wide plain object, made on first use and never destroyed.
template <class T>
class Singleton {
public:
    static T& Instance() {
        if (T* p = instance_.load(std::memory_order_acquire)) return *p;
        std::lock_guard lock(lock_);
        if (!instance_.load(std::memory_order_relaxed)) {
            T* made = new T();
            instance_.store(made, std::memory_order_release);
            static_cast<Singleton*>(made)->Init();
        }
        return *instance_.load(std::memory_order_acquire);
    }
    // Calling Build() on Instance() makes sure the service exists now.
    void Build() {}
    // Tests and tools start from a clean process state; the game never calls this.
    static void ResetInstance() {
        std::lock_guard lock(lock_);
        delete instance_.exchange(nullptr);
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
    virtual void Init() {}

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::recursive_mutex lock_;
};

namespace detail {
// Shared by the two component singleton bases. A stored instance whose node was destroyed counts
// as absent, and the next Instance() makes a fresh one.
template <class T, class Base>
class ComponentSingleton : public engine::Component {
public:
    static T& Instance() {
        if (T* p = instance_.get()) return *p;
        std::lock_guard lock(lock_);
        if (!instance_.get()) {
            engine::Node* node = engine::Node::Create(ShortTypeName<T>());
            T* made = node->AddComponent<T>();
            instance_ = made;
            static_cast<ComponentSingleton*>(made)->Init();
        }
        return *instance_.get();
    }
    static void CreateInstance(engine::Node* target) {
        std::lock_guard lock(lock_);
        if (instance_.get()) return;
        T* made = target->AddComponent<T>();
        instance_ = made;
        static_cast<ComponentSingleton*>(made)->Init();
    }
    static bool HasInstance() { return instance_.get() != nullptr; }
    static void SetInstanceNull() { instance_.reset(); }
    void Build() {}

protected:
    static void StoreInstance(T* t) { instance_ = t; }
    virtual void Init() {}

private:
    static inline engine::Weak<T> instance_;
    static inline std::recursive_mutex lock_;
};
}  // namespace detail

// A component singleton: Instance() makes a node named after the type when there is none.
template <class T>
class MonoSingleton : public detail::ComponentSingleton<T, MonoSingleton<T>> {
public:
    // Stores `t` as the instance, replacing any other; Init is not called.
    static void SetInstance(T* t) { MonoSingleton::StoreInstance(t); }

private:
    friend class detail::ComponentSingleton<T, MonoSingleton<T>>;
};

// The same for components built on the serialised-inspector base; it has no SetInstance.
template <class T>
class SerializedMonoSingleton : public detail::ComponentSingleton<T, SerializedMonoSingleton<T>> {
private:
    friend class detail::ComponentSingleton<T, SerializedMonoSingleton<T>>;
};

}  // namespace framework
