/*
 * Keeps one process-wide map from type names to factories, so a component can be built from its
 * name alone.
 */
#include "engine/scene/registry.h"

#include <stdexcept>

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(std::string name, Factory factory) {
    if (name.empty()) throw std::logic_error("component registered without a type name");
    // Registering a name again replaces its earlier factory, so the last registration wins.
    factories_[std::move(name)] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }

}  // namespace engine
