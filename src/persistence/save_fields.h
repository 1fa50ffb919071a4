#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "persistence/save_data.h"

namespace lumo {

// One field value of any of the kinds a save object may hold; the index is the file's type tag - 1.
using SaveFieldValue = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string>;

// A visitor that hands every field, whatever its type, to one generic callable f(name, value&).
template <class F>
class EachField final : public SaveFieldVisitor {
public:
    explicit EachField(F f) : f_(std::move(f)) {}
    void Field(std::string_view name, bool& v) override { f_(name, v); }
    void Field(std::string_view name, std::int32_t& v) override { f_(name, v); }
    void Field(std::string_view name, std::int64_t& v) override { f_(name, v); }
    void Field(std::string_view name, float& v) override { f_(name, v); }
    void Field(std::string_view name, double& v) override { f_(name, v); }
    void Field(std::string_view name, std::string& v) override { f_(name, v); }

private:
    F f_;
};

template <class F>
void ForEachField(BaseSaveData& data, F f) {
    EachField<F> visitor(std::move(f));
    data.VisitFields(visitor);
}

}  // namespace lumo
