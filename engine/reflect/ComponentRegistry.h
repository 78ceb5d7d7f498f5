#pragma once
// The component registry: component type names (as scene and template files write them) mapped to
// a factory and a table of serialised fields. A component type is registered with one declaration
// next to its class, in its .cpp:
//
//     CADENZO_COMPONENT(Mover, "Mover") {
//         field("speed", &Mover::speed);                        // bool, ints, float, double, string,
//         field("target", &Mover::target);                      // Vector2/3, Quaternion, Color,
//         field("mode", &Mover::mode, kMoveModeNames);          // enums (by name with EnumNames),
//         field("tint", &Mover::tint, &Mover::set_tint);        // properties, std::vector of all of
//     }                                                         // these, and Ref<...> references
//
// and made known to its library's registration function, which the registry calls:
//
//     void RegisterGameComponents(engine::ComponentRegistry& registry) {   // one per library
//         CADENZO_REGISTER_COMPONENT(registry, Mover);
//     }
//     engine::ComponentRegistry::AddRegistrations(&game::RegisterGameComponents);  // at start-up
//
// The list is what keeps registrations alive in static libraries: an object file that nothing
// references is dropped by the linker, static initialisers and all, and a component that only scene
// files name is referenced by nothing else. The engine's own list (RegisterEngineComponents, in
// engine/reflect/EngineComponents.cpp) runs on first use of the registry. Both macros are used inside
// the component's namespace, with the unqualified class name.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/FieldType.h"

namespace engine {

/// One serialised field of a component type.
struct FieldInfo {
    std::string name;
    std::shared_ptr<const FieldType> type;
    /// Calls `fn` with the address of the field's value inside `comp`; for a property, with a copy
    /// that goes back through the setter when `fn` returns true. Returns what `fn` returned.
    std::function<bool(Component& comp, const std::function<bool(void* value)>& fn)> write;
    /// Calls `fn` with the address of the field's current value (a copy for properties).
    std::function<void(const Component& comp, const std::function<void(const void* value)>& fn)> read;
};

/// A registered component type. Owned by the registry; lives for the process.
struct ComponentType {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    /// Adds a default-constructed component of this type to `go` (its Awake runs only when `go` is
    /// active in the hierarchy, as with AddComponent).
    Component* (*create)(GameObject* go) = nullptr;
    std::vector<FieldInfo> fields;

    const FieldInfo* FindField(std::string_view fieldName) const;
};

/// The builder a CADENZO_COMPONENT body fills in (the `field` in the body).
template <class T> class FieldTable {
public:
    explicit FieldTable(ComponentType& type) : type_(type) {}

    /// A data member of T (or of a base class of T).
    template <class V, class C>
    requires std::is_base_of_v<C, T> FieldTable& operator()(std::string name, V C::*member) {
        return Member(std::move(name), member, nullptr);
    }

    /// An enum data member, or a vector of enums, whose values files may give by name.
    template <class V, class C, class E>
    requires std::is_base_of_v<C, T> && std::is_same_v<typename detail::EnumOf<V>::type, E> FieldTable& operator()(
        std::string name, V C::*member, const EnumNames<E>& names) {
        std::vector<std::pair<std::string, int64_t>> values;
        for (const auto& [n, v] : names.values)
            values.emplace_back(n, static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(v)));
        return Member(std::move(name), member, &values);
    }

    /// A property read through `getter` and stored through `setter` (for values whose change has
    /// to be noticed, such as a widget's colour).
    template <class G, class C1, class S, class C2>
    requires std::is_base_of_v<C1, T> && std::is_base_of_v<C2, T> && std::is_same_v<std::decay_t<G>, std::decay_t<S>>
        FieldTable& operator()(std::string name, G (C1::*getter)() const, void (C2::*setter)(S)) {
        return Property(std::move(name), getter, setter, nullptr);
    }

    /// An enum property whose values files may give by name.
    template <class G, class C1, class S, class C2, class E>
    requires std::is_base_of_v<C1, T> && std::is_base_of_v<C2, T> && std::is_same_v<std::decay_t<G>, std::decay_t<S>> &&
        std::is_same_v<std::decay_t<G>, E>
            FieldTable& operator()(std::string name, G (C1::*getter)() const, void (C2::*setter)(S),
                                   const EnumNames<E>& names) {
        std::vector<std::pair<std::string, int64_t>> values;
        for (const auto& [n, v] : names.values)
            values.emplace_back(n, static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(v)));
        return Property(std::move(name), getter, setter, &values);
    }

private:
    template <class G, class C1, class S, class C2>
    FieldTable& Property(std::string name, G (C1::*getter)() const, void (C2::*setter)(S),
                         const std::vector<std::pair<std::string, int64_t>>* names) {
        using V = std::decay_t<G>;
        FieldInfo f;
        f.name = std::move(name);
        f.type = detail::MakeFieldType<V>(names);
        f.write = [getter, setter](Component& c, const std::function<bool(void*)>& fn) {
            T& self = static_cast<T&>(c);
            V value = (self.*getter)();
            if (!fn(&value)) return false;
            (self.*setter)(value);
            return true;
        };
        f.read = [getter](const Component& c, const std::function<void(const void*)>& fn) {
            V value = (static_cast<const T&>(c).*getter)();
            fn(&value);
        };
        Push(std::move(f));
        return *this;
    }

    template <class V, class C>
    FieldTable& Member(std::string name, V C::*member, const std::vector<std::pair<std::string, int64_t>>* names) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = detail::MakeFieldType<V>(names);
        f.write = [member](Component& c, const std::function<bool(void*)>& fn) {
            return fn(&(static_cast<T&>(c).*member));
        };
        f.read = [member](const Component& c, const std::function<void(const void*)>& fn) {
            fn(&(static_cast<const T&>(c).*member));
        };
        Push(std::move(f));
        return *this;
    }
    void Push(FieldInfo f);

    ComponentType& type_;
};

class ComponentRegistry {
public:
    /// A library's registration function (a list of CADENZO_REGISTER_COMPONENT lines).
    using Registration = void (*)(ComponentRegistry& registry);

    /// The registry; the engine's own components are registered on first use.
    static ComponentRegistry& Instance();
    /// Runs a library's registration function once (later calls with the same function do nothing).
    static void AddRegistrations(Registration registration);

    /// Registers T under `typeName` with the fields `describe` lists. Registering the same type
    /// again does nothing; a name already taken by another type is an error (logged, ignored).
    template <class T> void Add(std::string typeName, void (*describe)(FieldTable<T>&)) {
        static_assert(std::is_base_of_v<Component, T>, "registered types are components");
        static_assert(std::is_default_constructible_v<T>, "files build components default-constructed");
        static_assert(!std::is_same_v<T, Transform>, "the transform is part of every object, not a component entry");
        ComponentType* type = AddType(std::move(typeName), std::type_index(typeid(T)),
                                      [](GameObject* go) -> Component* { return go->AddComponent<T>(); });
        if (!type) return;
        FieldTable<T> table(*type);
        if (describe) describe(table);
    }

    /// The type registered under `typeName`, or nullptr.
    const ComponentType* Find(std::string_view typeName) const;
    /// The type registered for exactly this C++ type, or nullptr.
    const ComponentType* Find(std::type_index type) const;
    /// The registered type of a component's dynamic type, or nullptr.
    const ComponentType* FindFor(const Component& comp) const { return Find(std::type_index(typeid(comp))); }
    /// Every registered type, in registration order.
    std::vector<const ComponentType*> types() const;

private:
    ComponentRegistry() = default;
    /// Nullptr when the type is already registered (under any name) or the name is taken.
    ComponentType* AddType(std::string name, std::type_index type, Component* (*create)(GameObject*));

    std::vector<std::unique_ptr<ComponentType>> types_;
    std::unordered_map<std::string, const ComponentType*> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
    std::vector<Registration> registrations_;
};

/// The engine library's components (engine/reflect/EngineComponents.cpp).
void RegisterEngineComponents(ComponentRegistry& registry);

template <class T> void FieldTable<T>::Push(FieldInfo f) {
    if (type_.FindField(f.name)) {
        Debug::LogError("Component '" + type_.name + "' lists the field '" + f.name + "' twice; the second is ignored");
        return;
    }
    type_.fields.push_back(std::move(f));
}

}  // namespace engine

/// Declares the registration of component class `Type` under the name `TypeName`; the braces that
/// follow list its fields with `field(...)`. Use it once, in the component's .cpp, inside the
/// component's namespace.
#define CADENZO_COMPONENT(Type, TypeName)                                           \
    static void CadenzoDescribeComponent_##Type(::engine::FieldTable<Type>& field); \
    void CadenzoRegisterComponent_##Type(::engine::ComponentRegistry& registry) {   \
        registry.Add<Type>(TypeName, &CadenzoDescribeComponent_##Type);             \
    }                                                                               \
    static void CadenzoDescribeComponent_##Type([[maybe_unused]] ::engine::FieldTable<Type>& field)

/// Registers a component declared with CADENZO_COMPONENT; used in a library's registration
/// function, which must be in the component's namespace.
#define CADENZO_REGISTER_COMPONENT(registry, Type)                          \
    do {                                                                    \
        void CadenzoRegisterComponent_##Type(::engine::ComponentRegistry&); \
        CadenzoRegisterComponent_##Type(registry);                          \
    } while (false)
