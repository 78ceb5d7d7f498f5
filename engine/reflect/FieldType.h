#pragma once
// Type-erased descriptions of the values a component field may hold, built at compile time from the
// field's C++ type. The scene file reader and writer work from these, so a component's translation
// unit needs neither the JSON library nor the file code.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

class Component;
class GameObject;
class Transform;

enum class FieldKind : uint8_t {
    Bool,
    Int,  ///< any integral type but bool
    Float,
    Double,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Enum,
    ObjectRef,  ///< Ref<GameObject>, Ref<Transform> or Ref<SomeComponent>: an object of the same file or a template
    AssetRef,   ///< Ref<SomeAsset>: an asset by resource path
    List,       ///< std::vector of any of these
};

/// What an object reference points at.
enum class RefTarget : uint8_t { GameObject, Transform, Component, Asset };

/// The names of an enumeration's values, for reading and writing them as text.
template <class E> struct EnumNames {
    static_assert(std::is_enum_v<E>);
    std::vector<std::pair<std::string, E>> values;
    EnumNames(std::initializer_list<std::pair<std::string, E>> v) : values(v) {}
};

/// One field value type. Function pointers take the address of a value of that type.
struct FieldType {
    FieldKind kind = FieldKind::Bool;
    /// For messages: "float", "Vector3", "Ref<Transform>", "List<int>".
    std::string name;

    // Int and Enum: the value as a 64-bit integer, and the range the type holds.
    int64_t (*getInt)(const void* value) = nullptr;
    void (*setInt)(void* value, int64_t v) = nullptr;
    int64_t minInt = 0;
    uint64_t maxInt = 0;
    std::vector<std::pair<std::string, int64_t>> enumValues;

    // ObjectRef and AssetRef.
    RefTarget refTarget = RefTarget::GameObject;
    std::type_index refType = std::type_index(typeid(void));
    Object* (*getRef)(const void* ref) = nullptr;
    /// Points the ref at `obj`; false (ref unchanged) when `obj` is not of the ref's type.
    bool (*setRef)(void* ref, Object* obj) = nullptr;
    /// Whether `obj` is of the ref's type (components of a game object are tried with it).
    bool (*accepts)(const Object* obj) = nullptr;

    // List: the element type and access to the elements (std::vector<bool> has no addressable ones).
    std::shared_ptr<const FieldType> element;
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    /// Calls fn with the element's address; a copied element is stored back when fn succeeds.
    bool (*listWrite)(void* list, size_t index, void* ctx, bool (*fn)(void* ctx, void* element)) = nullptr;
    void (*listRead)(const void* list, size_t index, void* ctx, void (*fn)(void* ctx, const void* element)) = nullptr;
};

namespace detail {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };

template <class V, bool = std::is_enum_v<V>> struct IntegerOf { using type = V; };
template <class V> struct IntegerOf<V, true> { using type = std::underlying_type_t<V>; };

template <class V> std::shared_ptr<FieldType> MakeIntType(FieldKind kind, std::string name) {
    auto t = std::make_shared<FieldType>();
    t->kind = kind;
    t->name = std::move(name);
    using U = typename IntegerOf<V>::type;
    t->getInt = [](const void* p) { return static_cast<int64_t>(static_cast<U>(*static_cast<const V*>(p))); };
    t->setInt = [](void* p, int64_t v) { *static_cast<V*>(p) = static_cast<V>(static_cast<U>(v)); };
    t->minInt = static_cast<int64_t>(std::numeric_limits<U>::min());
    t->maxInt = static_cast<uint64_t>(std::numeric_limits<U>::max());
    if constexpr (std::is_same_v<U, uint64_t> || std::is_same_v<U, unsigned long>) {
        // Stored through int64_t; the upper half of the range is not representable in files.
        t->maxInt = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    }
    return t;
}

/// A C++ type's name without its namespaces ("TextAsset"), for messages.
std::string ShortTypeName(std::type_index type);

template <class V>
std::shared_ptr<const FieldType> MakeFieldType(const std::vector<std::pair<std::string, int64_t>>* enumNames);

template <class T> std::shared_ptr<FieldType> MakeRefType() {
    static_assert(std::is_base_of_v<Object, T>, "Ref fields hold engine objects");
    auto t = std::make_shared<FieldType>();
    if constexpr (std::is_same_v<T, GameObject>) {
        t->kind = FieldKind::ObjectRef;
        t->refTarget = RefTarget::GameObject;
    } else if constexpr (std::is_same_v<T, Transform>) {
        t->kind = FieldKind::ObjectRef;
        t->refTarget = RefTarget::Transform;
    } else if constexpr (std::is_base_of_v<Component, T>) {
        t->kind = FieldKind::ObjectRef;
        t->refTarget = RefTarget::Component;
    } else {
        t->kind = FieldKind::AssetRef;
        t->refTarget = RefTarget::Asset;
    }
    t->refType = std::type_index(typeid(T));
    t->name = "Ref<" + ShortTypeName(typeid(T)) + ">";
    t->getRef = [](const void* p) -> Object* { return static_cast<const Ref<T>*>(p)->get(); };
    t->accepts = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    t->setRef = [](void* p, Object* o) {
        if (!o) {
            *static_cast<Ref<T>*>(p) = Ref<T>();
            return true;
        }
        T* typed = dynamic_cast<T*>(o);
        if (!typed) return false;
        *static_cast<Ref<T>*>(p) = Ref<T>(typed);
        return true;
    };
    return t;
}

template <class E>
std::shared_ptr<FieldType> MakeListType(const std::vector<std::pair<std::string, int64_t>>* enumNames) {
    auto t = std::make_shared<FieldType>();
    t->kind = FieldKind::List;
    t->element = MakeFieldType<E>(enumNames);
    t->name = "List<" + t->element->name + ">";
    using L = std::vector<E>;
    t->listSize = [](const void* p) { return static_cast<const L*>(p)->size(); };
    t->listResize = [](void* p, size_t n) { static_cast<L*>(p)->resize(n); };
    if constexpr (std::is_same_v<E, bool>) {
        t->listWrite = [](void* p, size_t i, void* ctx, bool (*fn)(void*, void*)) {
            L& l = *static_cast<L*>(p);
            bool b = l[i];
            if (!fn(ctx, &b)) return false;
            l[i] = b;
            return true;
        };
        t->listRead = [](const void* p, size_t i, void* ctx, void (*fn)(void*, const void*)) {
            bool b = (*static_cast<const L*>(p))[i];
            fn(ctx, &b);
        };
    } else {
        t->listWrite = [](void* p, size_t i, void* ctx, bool (*fn)(void*, void*)) {
            return fn(ctx, &(*static_cast<L*>(p))[i]);
        };
        t->listRead = [](const void* p, size_t i, void* ctx, void (*fn)(void*, const void*)) {
            fn(ctx, &(*static_cast<const L*>(p))[i]);
        };
    }
    return t;
}

template <class V> std::shared_ptr<FieldType> MakePlain(FieldKind kind, const char* name) {
    auto t = std::make_shared<FieldType>();
    t->kind = kind;
    t->name = name;
    return t;
}

/// The description of value type V; `enumNames` names the values of V (or of V's elements).
template <class V>
std::shared_ptr<const FieldType> MakeFieldType(const std::vector<std::pair<std::string, int64_t>>* enumNames) {
    if constexpr (std::is_same_v<V, bool>) {
        return MakePlain<V>(FieldKind::Bool, "bool");
    } else if constexpr (std::is_integral_v<V>) {
        return MakeIntType<V>(FieldKind::Int, std::is_signed_v<V> ? "int" : "unsigned int");
    } else if constexpr (std::is_enum_v<V>) {
        auto t = MakeIntType<V>(FieldKind::Enum, "enum");
        if (enumNames) t->enumValues = *enumNames;
        return t;
    } else if constexpr (std::is_same_v<V, float>) {
        return MakePlain<V>(FieldKind::Float, "float");
    } else if constexpr (std::is_same_v<V, double>) {
        return MakePlain<V>(FieldKind::Double, "double");
    } else if constexpr (std::is_same_v<V, std::string>) {
        return MakePlain<V>(FieldKind::String, "string");
    } else if constexpr (std::is_same_v<V, Vector2>) {
        return MakePlain<V>(FieldKind::Vector2, "Vector2");
    } else if constexpr (std::is_same_v<V, Vector3>) {
        return MakePlain<V>(FieldKind::Vector3, "Vector3");
    } else if constexpr (std::is_same_v<V, Quaternion>) {
        return MakePlain<V>(FieldKind::Quaternion, "Quaternion");
    } else if constexpr (std::is_same_v<V, Color>) {
        return MakePlain<V>(FieldKind::Color, "Color");
    } else if constexpr (IsRef<V>::value) {
        return MakeRefType<typename IsRef<V>::Target>();
    } else if constexpr (IsVector<V>::value) {
        return MakeListType<typename IsVector<V>::Element>(enumNames);
    } else {
        static_assert(sizeof(V) == 0, "this field type cannot be stored in scene files");
        return nullptr;
    }
}

/// The enumeration type at the bottom of V (V itself or the elements of nested vectors).
template <class V> struct EnumOf { using type = V; };
template <class T, class A> struct EnumOf<std::vector<T, A>> : EnumOf<T> {};

}  // namespace detail
}  // namespace engine
