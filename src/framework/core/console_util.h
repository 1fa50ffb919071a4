#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace framework {

// One diagnostic line from any number of values, joined by " , ": texts and plain values as their
// text, other objects as JSON, absent ones (null pointers, empty handles, nullopt) as "null".
// A type with no JSON form is refused at compile time.
class ConsoleUtil {
public:
    template <class... Args>
    static void Log(const Args&... args) {
        WriteLine(Line(args...));
    }

    template <class... Args>
    static std::string Line(const Args&... args) {
        std::string line;
        bool first = true;
        ((first ? void(first = false) : void(line += " , "), Append(line, args)), ...);
        return line;
    }

private:
    static void WriteLine(const std::string& line);

    template <class T>
    static void Append(std::string& out, const T& v) {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, std::nullptr_t>) {
            out += "null";
        } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            out += v ? v : "null";
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            out += std::string_view(v);
        } else if constexpr (std::is_same_v<U, bool>) {
            out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<U, char>) {
            out += v;
        } else if constexpr (std::is_arithmetic_v<U>) {
            out += fmt::format("{}", v);
        } else if constexpr (std::is_pointer_v<U>) {
            if (v) Append(out, *v);
            else out += "null";
        } else if constexpr (requires { { v.get() } -> std::convertible_to<const void*>; }) {
            // Smart pointers and weak handles.
            if (auto* p = v.get()) Append(out, *p);
            else out += "null";
        } else if constexpr (requires { v.has_value(); *v; }) {
            if (v.has_value()) Append(out, *v);
            else out += "null";
        } else if constexpr (std::is_constructible_v<nlohmann::json, const T&>) {
            // Bad UTF-8 inside the object must not turn a log call into an exception.
            out += nlohmann::json(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } else {
            static_assert(sizeof(U) == 0, "ConsoleUtil::Log: this type has no text or JSON form (add to_json)");
        }
    }
};

}  // namespace framework
