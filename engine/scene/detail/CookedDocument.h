#pragma once
// The cooked form of scene and template documents: the values of the JSON document, laid out so
// that the scene reader walks them where they lie instead of parsing text and building a tree.
// The build cooks every scene and template of the resources folder (tools/scene_cook); the JSON
// stays the source, and the loader takes either, by the first bytes of the file.
//
// Layout (little-endian; nothing is aligned, every field is copied out):
//   magic      8 bytes  kCookedMagic
//   version    u32      kCookedVersion
//   strings    u32      how many strings
//   textBytes  u32      size of the string text
//   nodes      u32      how many nodes (at least one: node 0 is the document)
//   string table        per string: u32 offset into the text, u32 length
//   text                the strings' bytes, back to back
//   node array          per node 16 bytes: u8 kind, 3 bytes zero, u32 key (a string index for an
//                       object's member, kNoKey otherwise), 8 bytes payload: a container's u32
//                       first child and u32 child count, a string's u32 index, a number's
//                       int64 / uint64 / IEEE double, nothing for null and booleans
// A container's children are consecutive nodes after it, and every node but the first has one
// parent, so the nodes form one tree whose size is bounded by the file. Anything else (a size that
// does not add up, an index out of range, a node with two parents, nesting past the limit, a
// number JSON cannot hold) is refused when the document is opened, before anything reads it.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::detail {

inline constexpr char kCookedMagic[8] = {'C', 'Z', 'S', 'C', 'E', 'N', 0x1A, '\n'};
inline constexpr uint32_t kCookedVersion = 1;
inline constexpr uint32_t kNoKey = 0xFFFFFFFFu;

/// True when `bytes` start like a cooked document (whatever follows).
inline bool IsCooked(std::string_view bytes) {
    return bytes.size() >= sizeof(kCookedMagic) && std::memcmp(bytes.data(), kCookedMagic, sizeof(kCookedMagic)) == 0;
}

/// Cooks a parsed document. False only for a document too large for the format's 32-bit counts.
bool CookDocument(const nlohmann::ordered_json& doc, std::string* out, std::string* error);

class CookedDocument;

/// One value of an opened cooked document; its methods mirror the JSON type's, so the scene reader
/// reads both forms with the same code. Valid while its document lives.
class CookedValue {
public:
    enum class Kind : uint8_t { Null, False, True, Int, UInt, Float, String, Array, Object };

    class iterator;

    CookedValue(const CookedDocument* doc, uint32_t index) : doc_(doc), index_(index) {}

    Kind kind() const;
    bool is_null() const { return kind() == Kind::Null; }
    bool is_boolean() const { return kind() == Kind::False || kind() == Kind::True; }
    bool is_number() const { return kind() == Kind::Int || kind() == Kind::UInt || kind() == Kind::Float; }
    bool is_number_integer() const { return kind() == Kind::Int || kind() == Kind::UInt; }
    bool is_number_unsigned() const { return kind() == Kind::UInt; }
    bool is_number_float() const { return kind() == Kind::Float; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    /// Children of an array or object, 0 for anything else.
    size_t size() const;
    /// The `i`th element of an array (i < size()).
    CookedValue operator[](size_t i) const;
    iterator begin() const;
    iterator end() const;
    /// The first member named `key`, or end().
    iterator find(std::string_view key) const;

    std::string_view str() const;
    bool boolean() const { return kind() == Kind::True; }
    /// The number converted as the JSON type converts it.
    template <class T> T get() const {
        if constexpr (std::is_same_v<T, std::string>) return std::string(str());
        else if constexpr (std::is_same_v<T, bool>) return boolean();
        else {
            switch (kind()) {
            case Kind::Int: return static_cast<T>(asInt());
            case Kind::UInt: return static_cast<T>(asUInt());
            case Kind::Float: return static_cast<T>(asDouble());
            default: return T{};
            }
        }
    }
    /// A number as text (for messages).
    std::string dump() const;

private:
    friend class iterator;
    int64_t asInt() const;
    uint64_t asUInt() const;
    double asDouble() const;

    const CookedDocument* doc_;
    uint32_t index_;
};

/// An object's members or an array's elements, in order.
class CookedValue::iterator {
public:
    iterator(const CookedDocument* doc, uint32_t index) : value_(doc, index) {}
    /// The member's name (empty for array elements).
    std::string_view key() const;
    const CookedValue& operator*() const { return value_; }
    const CookedValue* operator->() const { return &value_; }
    iterator& operator++() {
        ++value_.index_;
        return *this;
    }
    bool operator==(const iterator& o) const { return value_.index_ == o.value_.index_; }
    bool operator!=(const iterator& o) const { return value_.index_ != o.value_.index_; }

private:
    CookedValue value_;
};

/// An opened cooked document: checked once, then read in place.
class CookedDocument {
public:
    /// Takes the bytes and checks them; false with "<fileName>: ..." on anything malformed,
    /// larger than `maxBytes` or nested deeper than `maxDepth`.
    bool Open(std::string bytes, const std::string& fileName, int maxDepth, uint64_t maxBytes, std::string* error);
    /// The document's top value (valid after a successful Open).
    CookedValue root() const { return CookedValue(this, 0); }

private:
    friend class CookedValue;
    struct Node {
        CookedValue::Kind kind;
        uint32_t key;
        uint64_t payload;
        uint32_t first() const { return static_cast<uint32_t>(payload); }
        uint32_t count() const { return static_cast<uint32_t>(payload >> 32); }
    };
    std::string bytes_;
    std::vector<std::string_view> strings_;
    std::vector<Node> nodes_;
};

inline CookedValue::Kind CookedValue::kind() const { return doc_->nodes_[index_].kind; }
inline size_t CookedValue::size() const {
    const auto& n = doc_->nodes_[index_];
    return n.kind == Kind::Array || n.kind == Kind::Object ? n.count() : 0;
}
inline CookedValue CookedValue::operator[](size_t i) const {
    return CookedValue(doc_, doc_->nodes_[index_].first() + static_cast<uint32_t>(i));
}
inline CookedValue::iterator CookedValue::begin() const {
    return iterator(doc_, size() ? doc_->nodes_[index_].first() : 0);
}
inline CookedValue::iterator CookedValue::end() const {
    return iterator(doc_, size() ? doc_->nodes_[index_].first() + static_cast<uint32_t>(size()) : 0);
}
inline std::string_view CookedValue::str() const {
    const auto& n = doc_->nodes_[index_];
    return n.kind == Kind::String ? doc_->strings_[static_cast<uint32_t>(n.payload)] : std::string_view();
}
inline std::string_view CookedValue::iterator::key() const {
    uint32_t k = value_.doc_->nodes_[value_.index_].key;
    return k == kNoKey ? std::string_view() : value_.doc_->strings_[k];
}

}  // namespace engine::detail
