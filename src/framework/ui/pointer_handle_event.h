#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/pointer_event_data.h"

namespace framework {

enum class PointerInterruptType : std::int32_t { InterruptDown = 0, InterruptDrag = 1 };

// An ordered list of callbacks with one argument. A callback subscribed as (owner, &Owner::Method)
// is equal to any other subscription of the same owner and method, so "unsubscribe, then
// subscribe" never leaves it twice. Callbacks of an owner that is a scene object are skipped once
// the owner is destroyed. A plain function object has no identity: only RemoveAll takes it away.
template <class Arg>
class CallbackList {
public:
    using Fn = std::function<void(Arg)>;

    template <class Owner, class Class>
        requires std::is_base_of_v<Class, Owner>
    void Subscribe(Owner* owner, void (Class::*method)(Arg)) {
        Class* self = owner;
        Push(KeyOf(self, method), [self, method](Arg a) { (self->*method)(std::forward<Arg>(a)); }, owner);
    }
    template <class Owner, class Class>
        requires std::is_base_of_v<Class, Owner>
    void Subscribe(const Owner* owner, void (Class::*method)(Arg) const) {
        const Class* self = owner;
        Push(KeyOf(self, method), [self, method](Arg a) { (self->*method)(std::forward<Arg>(a)); }, owner);
    }
    void Subscribe(Fn fn) {
        if (fn) Writable().push_back(Entry{Key{}, std::move(fn), nullptr});
    }

    // Removes the most recently subscribed equal callback; nothing if there is none.
    template <class Owner, class Class>
        requires std::is_base_of_v<Class, Owner>
    void Unsubscribe(Owner* owner, void (Class::*method)(Arg)) {
        Erase(KeyOf(static_cast<Class*>(owner), method));
    }
    template <class Owner, class Class>
        requires std::is_base_of_v<Class, Owner>
    void Unsubscribe(const Owner* owner, void (Class::*method)(Arg) const) {
        Erase(KeyOf(static_cast<const Class*>(owner), method));
    }

    void RemoveAll() { entries_.reset(); }
    bool empty() const { return !entries_ || entries_->empty(); }
    std::size_t size() const { return entries_ ? entries_->size() : 0; }

    // Runs the callbacks in subscription order. Changes made by a callback apply from the next call.
    void Invoke(Arg arg) const {
        if (empty()) return;
        // The call holds the list it started with; a change meanwhile copies it (see Writable), so
        // a call that changes nothing allocates nothing.
        const std::shared_ptr<const Entries> snapshot = entries_;
        for (const auto& e : *snapshot) {
            if (e.owner && !e.owner->target) continue;
            e.fn(arg);
        }
    }

private:
    struct Key {
        const void* target = nullptr;
        const void* methodType = nullptr;  // tells member pointers of different types apart
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        bool operator==(const Key&) const = default;
        bool anonymous() const { return methodType == nullptr; }
    };
    struct Entry {
        Key key;
        Fn fn;
        std::shared_ptr<engine::Lifetime> owner;  // set for scene-object owners
    };
    template <class M>
    static inline const char kTypeTag = 0;

    template <class Owner, class M>
    static Key KeyOf(Owner* owner, M method) {
        static_assert(sizeof(M) <= sizeof(Key::method), "member pointer larger than expected");
        Key k;
        k.target = static_cast<const void*>(owner);
        k.methodType = &kTypeTag<M>;
        std::memcpy(k.method.data(), &method, sizeof(M));
        return k;
    }
    template <class Owner>
    void Push(Key key, Fn fn, const Owner* owner) {
        std::shared_ptr<engine::Lifetime> life;
        if constexpr (std::is_base_of_v<engine::Object, Owner>) life = owner->lifetime();
        Writable().push_back(Entry{key, std::move(fn), std::move(life)});
    }
    void Erase(const Key& key) {
        if (!entries_) return;
        for (auto it = entries_->rbegin(); it != entries_->rend(); ++it) {
            if (!it->key.anonymous() && it->key == key) {
                const auto at = std::next(it).base() - entries_->begin();
                Entries& entries = Writable();
                entries.erase(entries.begin() + at);
                return;
            }
        }
    }
    using Entries = std::vector<Entry>;
    // The list to change: copied first while a call (or a copy of this list) still holds it.
    Entries& Writable() {
        if (!entries_) entries_ = std::make_shared<Entries>();
        else if (entries_.use_count() > 1) entries_ = std::make_shared<Entries>(*entries_);
        return *entries_;
    }

    std::shared_ptr<Entries> entries_;
};

// Relays the pointer events of the interface element it sits on to subscribed callbacks, and turns
// a press or drag cut off by focus loss or by being disabled into an explicit interrupt.
class PointerHandleEvent : public engine::Component,
                           public engine::ui::IPointerDownHandler,
                           public engine::ui::IPointerUpHandler,
                           public engine::ui::IPointerEnterHandler,
                           public engine::ui::IPointerExitHandler,
                           public engine::ui::IBeginDragHandler,
                           public engine::ui::IEndDragHandler,
                           public engine::ui::IDragHandler {
public:
    LUMO_COMPONENT(PointerHandleEvent)

    using PointerCallbacks = CallbackList<const engine::ui::PointerEventData&>;

    PointerCallbacks OnDown;
    PointerCallbacks OnUp;
    PointerCallbacks OnEnter;
    PointerCallbacks OnExit;
    PointerCallbacks OnBeginDragEvent;
    PointerCallbacks OnEndDragEvent;
    PointerCallbacks OnDragEvent;
    CallbackList<PointerInterruptType> OnInterrupt;
    bool TriggerDown = false;
    bool TriggerDrag = false;

    void RemoveAllOnDownEvent() { OnDown.RemoveAll(); }
    void RemoveAllOnUpEvent() { OnUp.RemoveAll(); }
    void RemoveAllOnEnterEvent() { OnEnter.RemoveAll(); }
    void RemoveAllOnExitEvent() { OnExit.RemoveAll(); }
    void RemoveAllOnBeginDragEvent() { OnBeginDragEvent.RemoveAll(); }
    void RemoveAllOnEndDragEvent() { OnEndDragEvent.RemoveAll(); }
    void RemoveAllOnDragEvent() { OnDragEvent.RemoveAll(); }
    void RemoveAllOnInterruptEvent() { OnInterrupt.RemoveAll(); }
    void RemoveAllEvent();

    void OnPointerDown(const engine::ui::PointerEventData& data) override;
    void OnPointerUp(const engine::ui::PointerEventData& data) override;
    void OnPointerEnter(const engine::ui::PointerEventData& data) override;
    void OnPointerExit(const engine::ui::PointerEventData& data) override;
    void OnBeginDrag(const engine::ui::PointerEventData& data) override;
    void OnEndDrag(const engine::ui::PointerEventData& data) override;
    void OnDrag(const engine::ui::PointerEventData& data) override;
    void OnApplicationFocus(bool focused) override;
    void OnDisable() override;

    // Reports a press, then a drag, in progress to the interrupt subscribers and clears it. With no
    // interrupt subscriber the flags stay as they are.
    void Interrupt();
};

// The relay the looping list widget listens through; it behaves exactly as its base.
class UILoopListPointerListener : public PointerHandleEvent {
public:
    LUMO_COMPONENT(UILoopListPointerListener)
};

}  // namespace framework
