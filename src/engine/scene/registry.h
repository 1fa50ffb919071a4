#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace engine {

// Component types that scene and template files may name, with their factories. It lives for the
// whole process, outside the owner of the services: every run registers the same types.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static ComponentRegistry& Instance();

    template <class T>
    void Register() {
        T probe;
        Add(std::string(probe.TypeName()), [] {
            auto c = std::make_unique<T>();
            c->template NoteIdleHooks<T>();
            return c;
        });
    }
    void Add(std::string name, Factory factory);
    // Null for an unknown name.
    std::unique_ptr<Component> Create(std::string_view name) const;
    bool Has(std::string_view name) const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// Names the type in files; use inside the class body of a registered component.
#define LUMO_COMPONENT(Type) \
    std::string_view TypeName() const override { return #Type; }

}  // namespace engine
