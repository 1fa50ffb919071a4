#pragma once

#include <memory>
#include <vector>

namespace framework {

// A parameterless callback that can be compared, so a subscriber can take it off a hook again:
// a member function bound to an object, or a plain function (captureless lambdas convert).
class Callback {
public:
    Callback(void (*function)()) : _invoke(&CallFunction), _function(function) {}  // NOLINT: like a pointer

    template <auto Method, class T>
    static Callback Bind(T* target) {
        Callback c;
        c._invoke = &CallMethod<Method, T>;
        c._target = target;
        return c;
    }

    void operator()() const { _invoke(*this); }
    bool operator==(const Callback&) const = default;

private:
    Callback() = default;
    static void CallFunction(const Callback& c) {
        if (c._function) c._function();
    }
    template <auto Method, class T>
    static void CallMethod(const Callback& c) {
        (static_cast<T*>(c._target)->*Method)();
    }

    void (*_invoke)(const Callback&) = nullptr;
    void* _target = nullptr;
    void (*_function)() = nullptr;
};

// A broadcast list of callbacks. Callbacks run in the order added, once per addition. A raise walks
// the list as it stood when the raise began: changes made meanwhile take effect from the next
// raise. The list is copied only when it changes during a raise, so raising allocates nothing.
class Hook {
public:
    void Add(Callback callback);
    // Takes away the most recently added occurrence; nothing when it is not there.
    void Remove(Callback callback);
    // A callback that throws is logged and the rest still run.
    void Raise();
    bool HasSubscribers() const { return _list && !_list->empty(); }
    std::size_t Count() const { return _list ? _list->size() : 0; }

private:
    std::vector<Callback>& Writable();
    std::shared_ptr<std::vector<Callback>> _list;
};

}  // namespace framework
