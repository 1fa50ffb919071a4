#pragma once

#include <string>
#include <typeinfo>

namespace framework {

// The type's name without namespaces ("TimerManager" for framework::TimerManager).
std::string ShortTypeName(const std::type_info& type);
template <class T>
std::string ShortTypeName() {
    return ShortTypeName(typeid(T));
}

}  // namespace framework
