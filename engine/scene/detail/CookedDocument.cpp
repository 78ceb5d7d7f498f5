/*
 * Converts a parsed JSON document into a flat binary form and reads that form back without
 * building a JSON tree. The bytes are a header, a table of string offsets and lengths, the joined
 * string text, and fixed-size nodes that refer to strings and children by index. Open checks the
 * whole structure once; the value accessors then follow those indices without checking them again,
 * so a rule dropped from Open would let them read out of range.
 */
#include "engine/scene/detail/CookedDocument.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "engine/core/Unicode.h"

namespace engine::detail {

namespace {

using Json = nlohmann::ordered_json;
using Kind = CookedValue::Kind;

// The magic is followed by four 32-bit numbers: version, string count, text bytes and node count.
constexpr size_t kHeaderBytes = sizeof(kCookedMagic) + 4 * 4;
constexpr size_t kNodeBytes = 16;

// Writes the lowest byte first whatever the machine's own order, so files can be moved between
// platforms: 0x01020304 becomes 04 03 02 01.
void putU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putU64(std::string* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Assembles the value byte by byte, so p needs no alignment. The bytes must be unsigned, or values
// from 0x80 up would be sign-extended.
uint32_t getU32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t getU64(const unsigned char* p) { return uint64_t{getU32(p)} | uint64_t{getU32(p + 4)} << 32; }

struct Cooker {
    std::vector<std::string> strings;
    std::unordered_map<std::string, uint32_t> stringIndex;
    struct Out {
        Kind kind;
        uint32_t key;
        uint64_t payload;
    };
    std::vector<Out> nodes;

    // Gives equal strings the same index, so a key repeated in many objects is stored once. Keys
    // and string values share the one table.
    uint32_t Intern(const std::string& s) {
        auto [it, added] = stringIndex.emplace(s, static_cast<uint32_t>(strings.size()));
        if (added) strings.push_back(s);
        return it->second;
    }

    /// Lays the tree out breadth first: each container's children are consecutive and after it.
    void Cook(const Json& doc) {
        // For {"a": [1, 2], "b": 3} the queue yields node 0 as the object with children 1 and 2,
        // node 1 as the array with children 3 and 4, node 2 as the 3, and nodes 3 and 4 as the 1
        // and 2.
        std::deque<std::pair<const Json*, uint32_t>> queue;
        nodes.push_back({Kind::Null, kNoKey, 0});
        queue.emplace_back(&doc, 0);
        while (!queue.empty()) {
            auto [j, index] = queue.front();
            queue.pop_front();
            // This reference must not be used in the container case, where push_back may
            // reallocate the nodes and leave it dangling.
            Out& n = nodes[index];
            switch (j->type()) {
            case Json::value_t::null: n.kind = Kind::Null; break;
            case Json::value_t::boolean: n.kind = j->get<bool>() ? Kind::True : Kind::False; break;
            case Json::value_t::number_integer:
                n.kind = Kind::Int;
                // Negative numbers keep their two's complement bits, which asInt casts back.
                n.payload = static_cast<uint64_t>(j->get<int64_t>());
                break;
            case Json::value_t::number_unsigned:
                n.kind = Kind::UInt;
                n.payload = j->get<uint64_t>();
                break;
            case Json::value_t::number_float: {
                n.kind = Kind::Float;
                double d = j->get<double>();
                std::memcpy(&n.payload, &d, sizeof d);
                break;
            }
            case Json::value_t::string: {
                uint32_t s = Intern(j->get_ref<const std::string&>());
                nodes[index].kind = Kind::String;
                nodes[index].payload = s;
                break;
            }
            case Json::value_t::array:
            case Json::value_t::object: {
                const bool object = j->is_object();
                const auto first = static_cast<uint32_t>(nodes.size());
                const auto count = static_cast<uint32_t>(j->size());
                nodes[index].kind = object ? Kind::Object : Kind::Array;
                // The count goes in the upper half and the first child's index in the lower: two
                // children from node 1 on give 0x0000000200000001. An empty container is stored as
                // 0, the one form Open accepts for it.
                nodes[index].payload = count ? (uint64_t{count} << 32 | first) : 0;
                for (auto it = j->begin(); it != j->end(); ++it) {
                    const uint32_t key = object ? Intern(it.key()) : kNoKey;
                    const auto child = static_cast<uint32_t>(nodes.size());
                    // The child's place and key are fixed now so that siblings stay consecutive;
                    // its kind and payload are filled in when its turn in the queue comes.
                    nodes.push_back({Kind::Null, key, 0});
                    queue.emplace_back(&*it, child);
                }
                break;
            }
            default: n.kind = Kind::Null; break;  // binary values never come out of a text parse
            }
        }
    }
};

}  // namespace

bool CookDocument(const Json& doc, std::string* out, std::string* error) {
    Cooker c;
    c.Cook(doc);
    // kNoKey marks a missing key, so no real index may reach it.
    if (c.nodes.size() >= kNoKey || c.strings.size() >= kNoKey) {
        if (error) *error = "the document has too many values to cook";
        return false;
    }
    // Summed in 64 bits so that an excess over the 32-bit limit is noticed instead of wrapping.
    uint64_t textBytes = 0;
    for (const auto& s : c.strings) textBytes += s.size();
    if (textBytes > 0xFFFFFFFFu) {
        if (error) *error = "the document's strings are too long to cook";
        return false;
    }
    out->clear();
    out->reserve(kHeaderBytes + c.strings.size() * 8 + textBytes + c.nodes.size() * kNodeBytes);
    out->append(kCookedMagic, sizeof(kCookedMagic));
    putU32(out, kCookedVersion);
    putU32(out, static_cast<uint32_t>(c.strings.size()));
    putU32(out, static_cast<uint32_t>(textBytes));
    putU32(out, static_cast<uint32_t>(c.nodes.size()));
    uint32_t offset = 0;
    for (const auto& s : c.strings) {
        // Offsets are running totals within the text section: "ab" then "cde" gives the pairs 0, 2
        // and 2, 3.
        putU32(out, offset);
        putU32(out, static_cast<uint32_t>(s.size()));
        offset += static_cast<uint32_t>(s.size());
    }
    for (const auto& s : c.strings) out->append(s);
    for (const auto& n : c.nodes) {
        // One kind byte, three zero bytes, a 4-byte key and an 8-byte payload make up the 16 bytes
        // of kNodeBytes.
        out->push_back(static_cast<char>(n.kind));
        out->append(3, '\0');
        putU32(out, n.key);
        putU64(out, n.payload);
    }
    return true;
}

// Takes over the bytes and fills the string and node lists while checking them. A failure empties
// both lists, so no half-read document remains.
bool CookedDocument::Open(std::string bytes, const std::string& fileName, int maxDepth, uint64_t maxBytes,
                          std::string* error) {
    bytes_ = std::move(bytes);
    strings_.clear();
    nodes_.clear();
    auto fail = [&](const std::string& why) {
        if (error) *error = fileName + ": invalid cooked document: " + why;
        strings_.clear();
        nodes_.clear();
        return false;
    };
    if (bytes_.size() > maxBytes)
        return fail("larger than the " + std::to_string(maxBytes) + " bytes a document may have");
    if (bytes_.size() < kHeaderBytes || !IsCooked(bytes_)) return fail("no cooked document header");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data());
    const unsigned char* h = p + sizeof(kCookedMagic);
    if (getU32(h) != kCookedVersion) return fail("unsupported version " + std::to_string(getU32(h)));
    const uint64_t stringCount = getU32(h + 4);
    const uint64_t textBytes = getU32(h + 8);
    const uint64_t nodeCount = getU32(h + 12);
    // 64-bit sums of 32-bit counts cannot wrap.
    const uint64_t tableAt = kHeaderBytes;
    const uint64_t textAt = tableAt + stringCount * 8;
    const uint64_t nodesAt = textAt + textBytes;
    const uint64_t total = nodesAt + nodeCount * kNodeBytes;
    // The sizes must match exactly, which rejects both truncated files and trailing bytes. From
    // here on, the tables and nodes can be read by their counts without further length checks.
    if (total != bytes_.size())
        return fail("its sections add up to " + std::to_string(total) + " bytes, the file has " +
                    std::to_string(bytes_.size()));
    if (nodeCount == 0) return fail("no document value");

    strings_.reserve(stringCount);
    for (uint64_t i = 0; i < stringCount; ++i) {
        const uint64_t offset = getU32(p + tableAt + i * 8);
        const uint64_t length = getU32(p + tableAt + i * 8 + 4);
        if (offset + length > textBytes) return fail("string " + std::to_string(i) + " lies outside the text");
        strings_.emplace_back(bytes_.data() + textAt + offset, length);
        // Strings from a cooked file end up where JSON strings do (names, texts, a later Save), so they
        // must be what a JSON parse could have given.
        if (!IsValidUtf8(strings_.back())) return fail("string " + std::to_string(i) + " is not UTF-8");
    }

    nodes_.resize(nodeCount);
    // Depth of each node; parents come before their children, so one pass sets both.
    std::vector<uint32_t> depth(nodeCount, 0);
    // Records which nodes a container has claimed. The document value has none and is marked by
    // hand.
    std::vector<bool> parented(nodeCount, false);
    parented[0] = true;
    for (uint64_t i = 0; i < nodeCount; ++i) {
        const unsigned char* n = p + nodesAt + i * kNodeBytes;
        auto at = [i](const char* why) { return "node " + std::to_string(i) + ": " + why; };
        // The comparison relies on Object having the highest kind value. The three filler bytes
        // must be zero, as the writer leaves them.
        if (n[0] > static_cast<unsigned char>(Kind::Object) || n[1] || n[2] || n[3]) return fail(at("unknown kind"));
        // Containers come before their children, so a node not claimed by the time it is reached
        // never will be.
        if (!parented[i]) return fail(at("belongs to no container"));
        Node& node = nodes_[i];
        node.kind = static_cast<Kind>(n[0]);
        node.key = getU32(n + 4);
        node.payload = getU64(n + 8);
        if (node.key != kNoKey && node.key >= stringCount) return fail(at("key out of range"));
        switch (node.kind) {
        case Kind::Null:
        case Kind::False:
        case Kind::True:
            if (node.payload) return fail(at("unexpected payload"));
            break;
        case Kind::Int:
        case Kind::UInt: break;
        case Kind::Float: {
            double d = 0;
            std::memcpy(&d, &node.payload, sizeof d);
            // JSON has no infinity or NaN, so a parsed document could not have contained one.
            if (!std::isfinite(d)) return fail(at("a number JSON cannot hold"));
            break;
        }
        case Kind::String:
            if (node.payload >= stringCount) return fail(at("string out of range"));
            break;
        case Kind::Array:
        case Kind::Object: {
            const uint64_t first = node.first();
            const uint64_t count = node.count();
            if (count == 0) {
                if (first) return fail(at("unexpected payload"));
                break;
            }
            // Children must lie after their container, which rules out cycles and lets a single
            // forward pass suffice. Both values are 64-bit here, so the sum cannot wrap.
            if (first <= i || first + count > nodeCount) return fail(at("children out of range"));
            // The document value is at depth 0. With a maxDepth of 2, non-empty containers pass at
            // depths 0 and 1 and fail at depth 2; an empty one at depth 2 is still accepted.
            if (depth[i] + 1 > static_cast<uint64_t>(maxDepth))
                return fail("node " + std::to_string(i) + ": nested deeper than " + std::to_string(maxDepth) +
                            " levels");
            const bool object = node.kind == Kind::Object;
            for (uint64_t c = first; c < first + count; ++c) {
                // Refusing a second claim keeps the nodes a tree, and means each is visited at
                // most once as a child.
                if (parented[c]) return fail("node " + std::to_string(c) + ": has two containers");
                // Read from the raw bytes because nodes_[c] is filled only when the outer loop
                // gets there. Whether the key is in range is checked at that point too.
                const uint32_t key = getU32(p + nodesAt + c * kNodeBytes + 4);
                // Fails when exactly one of the two holds: an object's member needs a key, and an
                // array's element must not have one.
                if (object != (key != kNoKey))
                    return fail("node " + std::to_string(c) +
                                (object ? ": a member without a name" : ": a named element"));
                parented[c] = true;
                depth[c] = depth[i] + 1;
            }
            break;
        }
        }
    }
    // No container claims node 0, so the loop above did not check its key against a parent.
    if (nodes_[0].key != kNoKey) return fail("node 0: the document value has a name");
    return true;
}

// Scans the members in file order, so the first of two equal keys wins. Returns end() for a
// missing key and for a value that is not an object.
CookedValue::iterator CookedValue::find(std::string_view key) const {
    if (!is_object()) return end();
    const auto& n = doc_->nodes_[index_];
    for (uint32_t c = n.first(), e = n.first() + n.count(); c < e; ++c)
        if (doc_->strings_[doc_->nodes_[c].key] == key) return iterator(doc_, c);
    return end();
}

// These three reinterpret the payload without looking at the kind, so the caller must have checked
// it.
int64_t CookedValue::asInt() const { return static_cast<int64_t>(doc_->nodes_[index_].payload); }
uint64_t CookedValue::asUInt() const { return doc_->nodes_[index_].payload; }
double CookedValue::asDouble() const {
    double d = 0;
    std::memcpy(&d, &doc_->nodes_[index_].payload, sizeof d);
    return d;
}

// Gives scalars as text and shortens arrays and objects to three dots, so the result for a
// container cannot be parsed back.
std::string CookedValue::dump() const {
    switch (kind()) {
    case Kind::Int: return std::to_string(asInt());
    case Kind::UInt: return std::to_string(asUInt());
    case Kind::Float: {
        char buf[32];
        // Without a format argument to_chars writes the shortest text that reads back as the same
        // double, which fits in the 32 bytes.
        auto r = std::to_chars(buf, buf + sizeof buf, asDouble());
        std::string s(buf, r.ptr);
        // The JSON text of a whole float keeps its point ("2.0").
        if (s.find_first_of(".e") == std::string::npos) s += ".0";
        return s;
    }
    case Kind::Null: return "null";
    case Kind::False: return "false";
    case Kind::True: return "true";
    case Kind::String: return "\"" + std::string(str()) + "\"";
    default: return "...";
    }
}

}  // namespace engine::detail
