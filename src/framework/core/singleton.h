#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "engine/scene/component.h"
#include "engine/scene/engine.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/services.h"
#include "framework/core/type_name.h"

namespace framework {

// A process-wide plain object, made on first use. The owner of the services that is current then
// (engine::Services) destroys it when it ends, and the next Instance() makes a fresh one; without
// an owner it lives until the process ends.
template <class T>
class Singleton {
public:
    static T& Instance() {
        if (T* p = instance_.load(std::memory_order_acquire)) return *p;
        std::lock_guard lock(lock_);
        if (!instance_.load(std::memory_order_relaxed)) {
            T* made = new T();
            instance_.store(made, std::memory_order_release);
            // Adopted after Init, so that what Init makes is ended after this one.
            try {
                static_cast<Singleton*>(made)->Init();
            } catch (...) {
                Adopt();
                throw;
            }
            Adopt();
        }
        return *instance_.load(std::memory_order_acquire);
    }
    // Whether there is an instance. Never makes one.
    static bool HasInstance() { return instance_.load(std::memory_order_acquire) != nullptr; }
    // Calling Build() on Instance() makes sure the service exists now.
    void Build() {}

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
    virtual void Init() {}

private:
    static void Adopt() {
        engine::Services::Adopt(typeid(T), ShortTypeName<T>(), [] {
            T* gone = nullptr;
            {
                std::lock_guard lock(lock_);
                gone = instance_.exchange(nullptr);
            }
            delete gone;
        });
    }

    static inline std::atomic<T*> instance_{nullptr};
    static inline std::recursive_mutex lock_;
};

namespace detail {
// Shared by the two component singleton bases. A stored instance whose node was destroyed counts
// as absent, and the next Instance() makes a fresh one. One made by Instance() or CreateInstance()
// is adopted by the owner of the services, which destroys it (with the node Instance() made for
// it) when it ends, if the engine still runs; none is made while the engine stops.
template <class T, class Base>
class ComponentSingleton : public engine::Component {
public:
    static T& Instance() {
        if (T* p = instance_.get()) return *p;
        std::lock_guard lock(lock_);
        if (!instance_.get()) {
            RefuseWhileStopping();
            engine::Node* node = engine::Node::Create(ShortTypeName<T>());
            T* made = node->AddComponent<T>();
            instance_ = made;
            made_ = Made::WithNode;
            static_cast<ComponentSingleton*>(made)->Init();
            Adopt();
        }
        return *instance_.get();
    }
    static void CreateInstance(engine::Node* target) {
        std::lock_guard lock(lock_);
        if (instance_.get()) return;
        RefuseWhileStopping();
        T* made = target->AddComponent<T>();
        instance_ = made;
        made_ = Made::OnTarget;
        static_cast<ComponentSingleton*>(made)->Init();
        Adopt();
    }
    static bool HasInstance() { return instance_.get() != nullptr; }
    static void SetInstanceNull() {
        instance_.reset();
        made_ = Made::Registered;
    }
    void Build() {}

protected:
    static void StoreInstance(T* t) {
        instance_ = t;
        made_ = Made::Registered;
    }
    virtual void Init() {}

private:
    // How the stored instance came to be: only what the base made is destroyed when it ends.
    enum class Made { Registered, WithNode, OnTarget };

    static void RefuseWhileStopping() {
        if (engine::Engine::HasInstance() && engine::Engine::Instance().stopping())
            throw std::logic_error(ShortTypeName<T>() + ": no instance can be made while the engine stops");
    }
    static void Adopt() {
        engine::Services::Adopt(typeid(T), ShortTypeName<T>(), [] {
            T* t = instance_.get();
            const Made made = made_;
            instance_.reset();
            made_ = Made::Registered;
            if (!t || !engine::Engine::HasInstance() || engine::Engine::Instance().stopping()) return;
            if (made == Made::WithNode)
                engine::Engine::Instance().DestroyImmediate(t->node());
            else if (made == Made::OnTarget)
                engine::Engine::Instance().DestroyImmediate(t);
        });
    }

    static inline engine::Weak<T> instance_;
    static inline Made made_ = Made::Registered;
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
