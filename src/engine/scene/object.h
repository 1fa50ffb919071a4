#pragma once

#include <memory>

namespace engine {

class Object;

// Shared between an object and every weak handle to it; the object clears it when it is deleted.
struct Lifetime {
    Object* target = nullptr;
};

// Base of everything that lives in a scene and may be referred to after its death.
class Object {
public:
    Object() : life_(std::make_shared<Lifetime>(Lifetime{this})) {}
    virtual ~Object() { life_->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<Lifetime>& lifetime() const { return life_; }
    // True once Destroy was asked for; the object itself goes at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    friend class Node;
    std::shared_ptr<Lifetime> life_;
    bool destroyPending_ = false;
};

// A reference that reads as absent once its target has been destroyed.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* target) : life_(target ? target->lifetime() : nullptr) {}  // NOLINT: implicit like a pointer

    T* get() const { return life_ && life_->target ? static_cast<T*>(life_->target) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Weak& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { life_.reset(); }

private:
    std::shared_ptr<Lifetime> life_;
};

}  // namespace engine
