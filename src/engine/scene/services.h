#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

// The owner of the process's services. Constructing one makes it current (the one before is
// remembered and is current again when this one goes). While an owner is current, every service
// that is made on first use through its Instance() is adopted by it; when the owner ends, it ends
// what it adopted, newest first, and each service's next Instance() makes a fresh one. Without a
// current owner a service lives until the process ends.
//
// The composition root holds one for the whole game and makes the services in their dependency
// order, so they end in the reverse; a test fixture holds one per test, so every test starts as a
// fresh process would. Services are told apart by a key, normally the service's own type.
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Whether an owner is current. Instance() is the current one; it throws std::logic_error when
    // there is none.
    static bool HasInstance();
    static Services& Instance();

    // For services, as they are made: the current owner, if any, will call `end` when it ends (or
    // when asked to End this key). `end` destroys the service and clears the class-wide pointer to it,
    // whatever instance that pointer holds by then. A key the owner already holds is not adopted
    // twice: its first `end` serves for later instances too.
    static void Adopt(std::type_index key, std::string name, std::function<void()> end);

    // Ends one service now, so that its next Instance() makes a fresh one (a test reading stored
    // data as a new process would). False when this owner does not hold it.
    bool End(std::type_index key);
    template <class T>
    bool End() {
        return End(std::type_index(typeid(T)));
    }
    bool Holds(std::type_index key) const;
    template <class T>
    bool Holds() const {
        return Holds(std::type_index(typeid(T)));
    }
    // The names of the services held, oldest first.
    std::vector<std::string> names() const;

private:
    struct Entry {
        std::type_index key;
        std::string name;
        std::function<void()> end;
    };
    static void Run(Entry& entry);

    Services* previous_ = nullptr;
    std::vector<Entry> entries_;
    bool ending_ = false;
};

// The class-wide slot of one of the engine's plain services: Get(make) returns the instance,
// making it with `make` (which returns a new T) on first use and handing it to the current owner,
// which deletes it when it ends. A slot is a constant-initialised global of the service's file.
template <class T>
class ServiceSlot {
public:
    explicit constexpr ServiceSlot(const char* name) : name_(name) {}
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    bool has() const { return instance_.load(std::memory_order_acquire) != nullptr; }
    T* get() const { return instance_.load(std::memory_order_acquire); }
    template <class Make>
    T& Get(Make&& make) {
        if (T* p = instance_.load(std::memory_order_acquire)) return *p;
        std::lock_guard lock(lock_);
        if (T* p = instance_.load(std::memory_order_relaxed)) return *p;
        T* made = make();
        instance_.store(made, std::memory_order_release);
        Services::Adopt(typeid(T), name_, [this] { End(); });
        return *made;
    }

private:
    void End() {
        T* gone = nullptr;
        {
            std::lock_guard lock(lock_);
            gone = instance_.exchange(nullptr);
        }
        delete gone;
    }
    const char* name_;
    std::atomic<T*> instance_{nullptr};
    std::mutex lock_;
};

}  // namespace engine
