/*
 * Turns a mangled type name into a readable one without its leading namespaces.
 */
#include "framework/core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace framework {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Only the part before the first '<' is searched for the last \"::\", so a::B<c::D> becomes
    // B<c::D>.
    auto template_start = full.find('<');
    std::string head = full.substr(0, template_start);
    auto colon = head.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace framework
