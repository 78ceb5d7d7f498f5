/*
 * Builds and searches the table of component types, each findable by name or by C++ type. One list
 * owns the entries, and two maps index the same objects. Registration functions fill the table
 * through the single shared registry, whose first use registers the engine's components, so those
 * claim their names before any passed to AddRegistrations.
 */
#include "engine/reflect/ComponentRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace detail {
std::string ShortTypeName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The text is malloc'ed by the demangler and already copied into the name; freeing null after
    // a failure is harmless.
    std::free(demangled);
    // "game::ui::Panel" -> "Panel"; template arguments keep their own qualifiers.
    size_t angle = name.find('<');
    // Searching backwards from the first '<' turns "std::vector<game::Item>" into
    // "vector<game::Item>"; without a '<' the whole name is searched.
    size_t colons = name.rfind("::", angle);
    if (colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}
}  // namespace detail

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    // Runs once, inside this static's initialisation, so the callee must use the registry it is
    // given: calling Instance() there would re-enter the unfinished initialisation.
    static const bool engineRegistered = [] {
        RegisterEngineComponents(registry);
        return true;
    }();
    (void)engineRegistered;
    return registry;
}

void ComponentRegistry::AddRegistrations(Registration registration) {
    if (!registration) return;
    ComponentRegistry& r = Instance();
    if (std::find(r.registrations_.begin(), r.registrations_.end(), registration) != r.registrations_.end()) return;
    // Recorded before it runs, so a registration that adds itself again returns early instead of
    // recursing.
    r.registrations_.push_back(registration);
    registration(r);
}

ComponentType* ComponentRegistry::AddType(std::string name, std::type_index type, Component* (*create)(GameObject*)) {
    if (const ComponentType* existing = Find(type)) {
        if (existing->name != name)
            Debug::LogError("Component type '" + existing->name + "' is registered again as '" + name +
                            "'; the first name stays");
        // Null even when the name matches: the caller gets a type only for a new entry.
        return nullptr;
    }
    if (name.empty() || Find(name)) {
        Debug::LogError("Component name '" + name +
                        "' is empty or already taken by another type; the registration of " +
                        detail::ShortTypeName(type) + " is ignored");
        return nullptr;
    }
    auto t = std::make_unique<ComponentType>();
    t->name = std::move(name);
    t->type = type;
    t->create = create;
    byName_.emplace(t->name, t.get());
    byType_.emplace(type, t.get());
    // Moving the pointer leaves the object in place, so the maps' raw pointers stay valid as the
    // list grows.
    types_.push_back(std::move(t));
    return types_.back().get();
}

const ComponentType* ComponentRegistry::Find(std::string_view typeName) const {
    auto it = byName_.find(std::string(typeName));
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::types() const {
    std::vector<const ComponentType*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

}  // namespace engine
