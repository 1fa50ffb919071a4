#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace framework {

// Base of record payloads; handlers recover the concrete type with AsRecord<T>().
class EventRecord {
public:
    virtual ~EventRecord() = default;
};

// The payload of one raise: nothing, a 32-bit integer, a string or a shared record.
//
// A string literal, a string_view or an lvalue std::string is borrowed, not copied, so a raise
// costs no allocation; the payload is meant to be read during the raise only. A handler that keeps
// the text copies it. An rvalue std::string is moved in and owned, so a temporary is safe too.
class EventData {
public:
    EventData() = default;
    EventData(std::int32_t value) : _value(value) {}  // NOLINT: payloads convert implicitly
    EventData(const char* text) : _value(text ? Value(std::string_view(text)) : Value()) {}  // NOLINT
    EventData(std::string_view text) : _value(text) {}               // NOLINT
    EventData(const std::string& text) : _value(std::string_view(text)) {}  // NOLINT
    EventData(std::string&& text) : _value(std::move(text)) {}       // NOLINT
    template <class T>
        requires std::derived_from<T, EventRecord>
    EventData(std::shared_ptr<T> record)  // NOLINT
        : _value(record ? Value(std::shared_ptr<EventRecord>(std::move(record))) : Value()) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(_value); }

    // Each accessor yields absent when the payload holds another type.
    std::optional<std::int32_t> AsInt() const {
        if (auto* v = std::get_if<std::int32_t>(&_value)) return *v;
        return std::nullopt;
    }
    std::optional<std::string_view> AsString() const {
        if (auto* v = std::get_if<std::string_view>(&_value)) return *v;
        if (auto* v = std::get_if<std::string>(&_value)) return std::string_view(*v);
        return std::nullopt;
    }
    template <class T>
    T* AsRecord() const {
        auto* v = std::get_if<std::shared_ptr<EventRecord>>(&_value);
        return v ? dynamic_cast<T*>(v->get()) : nullptr;
    }
    // The record itself, for a handler that keeps it beyond the raise.
    std::shared_ptr<EventRecord> Record() const {
        auto* v = std::get_if<std::shared_ptr<EventRecord>>(&_value);
        return v ? *v : nullptr;
    }

private:
    using Value = std::variant<std::monostate, std::int32_t, std::string_view, std::string, std::shared_ptr<EventRecord>>;
    Value _value;
};

}  // namespace framework
