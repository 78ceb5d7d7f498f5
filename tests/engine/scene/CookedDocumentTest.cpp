// The cooked form of scene and template documents: every shipped file cooks to a document that
// holds exactly its JSON's values (and is what the build wrote), and malformed cooked bytes are
// refused when opened, with the file's name, before anything reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SceneTestSupport.h"
#include "engine/resources/detail/ResourceSystem.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/detail/CookedDocument.h"
#include "engine/scene/detail/SceneDocument.h"
#include "support/ScopedResourceLimits.h"

namespace scene_test {
namespace {

using namespace engine;
using engine::detail::CookedDocument;
using engine::detail::CookedValue;
using engine::detail::Json;
namespace fs = std::filesystem;

// 2 to the power of 40 bytes, far more than these tests build, so a test that passes it is never
// stopped by the size check.
constexpr uint64_t kNoCap = uint64_t{1} << 40;

// Opened in binary so that the bytes can be compared exactly with cooked output. A file that
// cannot be opened reads as an empty string, which then fails the comparison in the caller instead
// of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return std::move(s).str();
}

// Uses EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
// function that returns a string. After a failure the caller gets whatever `out` holds.
std::string cook(const std::string& text) {
    Json doc;
    std::string error, out;
    EXPECT_TRUE(detail::ParseDocument(text, "T", &doc, &error)) << error;
    EXPECT_TRUE(detail::CookDocument(doc, &out, &error)) << error;
    return out;
}

/// Walks both trees side by side; the first difference as "<pointer>: <what>", or "".
std::string difference(const Json& j, const CookedValue& v, const std::string& ptr) {
    // JSON has one boolean type where the cooked form has two kinds, True and False. Mapping the
    // value to a kind means that comparing kinds already compares booleans.
    auto kindOf = [](const Json& x) -> CookedValue::Kind {
        switch (x.type()) {
        case Json::value_t::null: return CookedValue::Kind::Null;
        case Json::value_t::boolean: return x.get<bool>() ? CookedValue::Kind::True : CookedValue::Kind::False;
        case Json::value_t::number_integer: return CookedValue::Kind::Int;
        case Json::value_t::number_unsigned: return CookedValue::Kind::UInt;
        case Json::value_t::number_float: return CookedValue::Kind::Float;
        case Json::value_t::string: return CookedValue::Kind::String;
        case Json::value_t::array: return CookedValue::Kind::Array;
        default: return CookedValue::Kind::Object;
        }
    };
    // Once the kinds agree, switching on the cooked kind is enough to choose the right getter for
    // both sides.
    if (kindOf(j) != v.kind()) return ptr + ": kind differs";
    switch (v.kind()) {
    case CookedValue::Kind::Int:
        return j.get<int64_t>() == v.get<int64_t>() ? "" : ptr + ": " + j.dump() + " vs " + v.dump();
    case CookedValue::Kind::UInt:
        return j.get<uint64_t>() == v.get<uint64_t>() ? "" : ptr + ": " + j.dump() + " vs " + v.dump();
    case CookedValue::Kind::Float:
        // Exact equality with no tolerance: cooking must keep the double itself, not a rounded
        // neighbour of it.
        return j.get<double>() == v.get<double>() ? "" : ptr + ": " + j.dump() + " vs " + v.dump();
    case CookedValue::Kind::String: return j.get_ref<const std::string&>() == v.str() ? "" : ptr + ": string differs";
    case CookedValue::Kind::Array:
        // Checked before the loop so that v[i] stays in range when the cooked array is the shorter
        // one.
        if (j.size() != v.size()) return ptr + ": size differs";
        for (size_t i = 0; i < j.size(); ++i)
            if (auto d = difference(j[i], v[i], ptr + "/" + std::to_string(i)); !d.empty()) return d;
        return "";
    case CookedValue::Kind::Object: {
        if (j.size() != v.size()) return ptr + ": size differs";
        // Both iterators advance together, so members must come in the same order on both sides,
        // not merely have the same names. The size check above keeps `it` from running past the
        // end.
        auto it = v.begin();
        for (auto jt = j.begin(); jt != j.end(); ++jt, ++it) {
            if (jt.key() != it.key()) return ptr + ": key " + jt.key() + " vs " + std::string(it.key());
            if (auto d = difference(*jt, *it, ptr + "/" + jt.key()); !d.empty()) return d;
        }
        return "";
    }
    // Null, True and False end here. They carry no value beyond their kind, which has already been
    // compared.
    default: return "";
    }
}

TEST(CookedDocumentTest, EveryShippedSceneAndTemplateCooksToItsOwnValuesAsTheBuildWroteIt) {
    const fs::path resources = fs::path(CADENZO_BUILD_DIR) / "resources";
    // Has to stop the test, because the directory iterator below throws when the folder does not
    // exist.
    ASSERT_TRUE(fs::is_directory(resources)) << "build the resources first";
    int files = 0;
    bool sawMinuet = false;
    for (const auto& e : fs::recursive_directory_iterator(resources)) {
        const std::string name = e.path().filename().string();
        const bool scene = name.ends_with(".scene.json");
        if (!scene && !name.ends_with(".template.json")) continue;
        SCOPED_TRACE(e.path().string());
        // Counts the documents that pass the filter. With the checks after the loop, it keeps the
        // test from passing when the folder holds no scenes or templates to compare.
        ++files;
        sawMinuet = sawMinuet || name == "Minuet.scene.json";
        const std::string text = readFile(e.path());
        Json json;
        std::string error;
        ASSERT_TRUE(detail::ParseDocument(text, name, &json, &error)) << error;
        const std::string cooked = cook(text);
        // Only ".json" is cut off, so "Minuet.scene.json" gives "Minuet.scene" and its cooked
        // neighbour is "Minuet.scene.cooked".
        const std::string stem = name.substr(0, name.size() - std::string(".json").size());
        // A comparison byte for byte, so cooking the same text must give the same bytes each time.
        // A missing cooked file reads as empty and fails here too.
        EXPECT_EQ(readFile(e.path().parent_path() / (stem + ".cooked")), cooked) << "the build's cooked file is stale";

        detail::ParsedDocument doc;
        // The cooked bytes are passed under a name ending in ".json". The next check therefore
        // shows that the form is recognised from the content and not from the name.
        ASSERT_TRUE(detail::ParseAnyDocument(cooked, name, &doc, &error)) << error;
        ASSERT_TRUE(doc.cooked);
        EXPECT_EQ(difference(json, doc.cookedDoc.root(), ""), "");
    }
    EXPECT_GT(files, 10);
    EXPECT_TRUE(sawMinuet);
}

TEST(CookedDocumentTest, NumbersKeepTheirKindAndValue) {
    // Chosen at the edges: the largest unsigned 64-bit value, which no signed one can hold, the
    // smallest signed one, a whole number written as a float, a fraction with no exact binary
    // form, a very large exponent and a negative zero.
    const std::string text = R"({"a": [0, -1, 18446744073709551615, -9223372036854775808, 2.0, 0.1, 1e300, -0.0]})";
    Json json;
    std::string error;
    ASSERT_TRUE(detail::ParseDocument(text, "T", &json, &error));
    detail::ParsedDocument doc;
    ASSERT_TRUE(detail::ParseAnyDocument(cook(text), "T", &doc, &error)) << error;
    EXPECT_EQ(difference(json, doc.cookedDoc.root(), ""), "");
    const CookedValue a = *doc.cookedDoc.root().find("a");
    EXPECT_TRUE(a[2].is_number_unsigned());
    // An unsigned number may count as an integer too, so the second half is what shows that this
    // one was stored as signed.
    EXPECT_TRUE(a[3].is_number_integer() && !a[3].is_number_unsigned());
    EXPECT_TRUE(a[4].is_number_float());
    EXPECT_EQ(a[4].dump(), "2.0");  // as the JSON says it in messages
}

// --- hostile bytes -------------------------------------------------------------------------

/// Writes cooked bytes field by field, so each test can get one of them wrong.
struct RawDocument {
    // `payload` depends on the kind: a range of child nodes for arrays and objects, an index into
    // the string table for strings, the raw bits for floats, and 0 for null. `key` is also a
    // string index, with kNoKey for array elements and the document value.
    struct Node {
        uint8_t kind;
        uint32_t key = detail::kNoKey;
        uint64_t payload = 0;
    };
    std::vector<std::pair<uint32_t, uint32_t>> table;  // offset, length
    std::string text;
    std::vector<Node> nodes;
    uint32_t version = detail::kCookedVersion;

    // The count sits in the high half and the first index in the low half, so children(1, 2) is
    // 0x0000000200000001. The count is widened first, because shifting a 32-bit value by 32 is
    // undefined.
    static uint64_t children(uint32_t first, uint32_t count) { return uint64_t{count} << 32 | first; }

    // Writes the magic, the version, the three counts, the string table, the text and the nodes,
    // in that order. A table entry takes 8 bytes and a node 16. The counts are taken from the
    // containers, so they agree with what follows.
    std::string Bytes() const {
        std::string out(detail::kCookedMagic, sizeof(detail::kCookedMagic));
        auto u32 = [&](uint32_t v) {
            // Writes the low byte first by shifting, so the result is little-endian whatever the
            // byte order of the machine running the test.
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
        };
        u32(version);
        u32(static_cast<uint32_t>(table.size()));
        u32(static_cast<uint32_t>(text.size()));
        u32(static_cast<uint32_t>(nodes.size()));
        for (auto [o, l] : table) {
            u32(o);
            u32(l);
        }
        out += text;
        for (const Node& n : nodes) {
            out.push_back(static_cast<char>(n.kind));
            // Three bytes of padding after the kind, which place the key at offset 4 of the node.
            out.append(3, '\0');
            u32(n.key);
            u32(static_cast<uint32_t>(n.payload));
            u32(static_cast<uint32_t>(n.payload >> 32));
        }
        return out;
    }
};

constexpr uint8_t kArray = static_cast<uint8_t>(CookedValue::Kind::Array);
constexpr uint8_t kObject = static_cast<uint8_t>(CookedValue::Kind::Object);
constexpr uint8_t kString = static_cast<uint8_t>(CookedValue::Kind::String);
constexpr uint8_t kFloat = static_cast<uint8_t>(CookedValue::Kind::Float);
constexpr uint8_t kNull = static_cast<uint8_t>(CookedValue::Kind::Null);

/// {"objects": []} with a string table of one entry.
RawDocument emptyScene() {
    RawDocument d;
    d.table = {{0, 7}};
    d.text = "objects";
    // Node 0 is the document object, whose single child is node 1. Node 1 is the array: its key 0
    // names string 0, "objects", and its payload 0 means no children.
    d.nodes = {{kObject, detail::kNoKey, RawDocument::children(1, 1)}, {kArray, 0, 0}};
    return d;
}

// Returns an empty string when the document opens and the error otherwise, so one call serves both
// kinds of check. The defaults leave size out of play for tests about structure.
std::string openError(const std::string& bytes, int maxDepth = 1024, uint64_t maxBytes = kNoCap) {
    CookedDocument doc;
    std::string error;
    if (doc.Open(bytes, "Bad.scene.cooked", maxDepth, maxBytes, &error)) return "";
    return error;
}

TEST(CookedDocumentTest, TheHandWrittenReferenceDocumentOpens) {
    EXPECT_EQ(openError(emptyScene().Bytes()), "");
    // Ties the handwritten layout to the real cooker. If the two drifted apart, the spoiled
    // documents below could be refused for a reason other than the one under test.
    EXPECT_EQ(emptyScene().Bytes(), cook(R"({"objects": []})"));
}

TEST(CookedDocumentTest, EveryTruncationIsRefused) {
    // Has several strings and nested nodes, so the cuts fall in the header, the table, the text
    // and the nodes. Length 0, the empty input, is among them.
    const std::string full = cook(R"({"objects": [{"name": "A", "children": [{"name": "B"}]}]})");
    for (size_t n = 0; n < full.size(); ++n) {
        const std::string error = openError(full.substr(0, n));
        // Searching backwards from position 0 can match at the very start only, so this tests for
        // a prefix. The message must begin with the file's name.
        EXPECT_EQ(error.rfind("Bad.scene.cooked: invalid cooked document: ", 0), 0u) << n << ": " << error;
    }
    EXPECT_NE(openError(full + "x"), "");  // trailing bytes too
}

TEST(CookedDocumentTest, MalformedTablesAndNodesAreRefusedWithTheirPlace) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because none of the lambdas captures anything. Each
        // one changes a valid document in place.
        void (*spoil)(RawDocument&);
        const char* expected;
    };
    const Case cases[] = {
        {"other version", [](RawDocument& d) { d.version = 2; }, "unsupported version 2"},
        {"no nodes", [](RawDocument& d) { d.nodes.clear(); }, "no document value"},
        {"string past the text",
         [](RawDocument& d) {
             // The text is 7 bytes long, so a string at offset 3 with length 7 would end at 10.
             d.table[0] = {3, 7};
         },
         "string 0 lies outside the text"},
        {"huge string offset",
         [](RawDocument& d) {
             d.table[0] = {0xFFFFFFFFu, 0xFFFFFFFFu};
         },
         "outside the text"},
        {"a string that is not UTF-8",
         [](RawDocument& d) {
             // The two bytes replace "ec", so the text is still 7 bytes and the table entry still
             // fits. The encoding is then the one thing wrong, as in the next two cases.
             d.text = "obj\xC0\x80ts";  // an overlong NUL
         },
         "string 0 is not UTF-8"},
        {"a surrogate in UTF-8",
         [](RawDocument& d) {
             // The literal is split because "c" is a hex digit: written in one piece, it would be
             // read as part of the \x80 escape.
             d.text =
                 "ob\xED\xA0\x80"
                 "ct";
         },
         "string 0 is not UTF-8"},
        {"a cut sequence", [](RawDocument& d) { d.text = "object\xE2"; }, "string 0 is not UTF-8"},
        {"unknown kind", [](RawDocument& d) { d.nodes[1].kind = 42; }, "node 1: unknown kind"},
        {"key out of range", [](RawDocument& d) { d.nodes[1].key = 5; }, "node 1: key out of range"},
        {"children past the end", [](RawDocument& d) { d.nodes[0].payload = RawDocument::children(1, 2); },
         "node 0: children out of range"},
        {"huge child count", [](RawDocument& d) { d.nodes[0].payload = RawDocument::children(1, 0xFFFFFFFFu); },
         "node 0: children out of range"},
        {"a child before its parent (a cycle)",
         [](RawDocument& d) { d.nodes[1].payload = RawDocument::children(0, 1); }, "node 1: children out of range"},
        {"a node with two parents",
         [](RawDocument& d) {
             // The last two lines decide the result: node 1 holds nodes 2 and 3, and node 2 holds
             // node 3 as well. Each range is within bounds and points forward, so the shared child
             // is the only thing wrong.
             d.nodes[1] = {kArray, 0, RawDocument::children(2, 1)};
             d.nodes.push_back({kArray, detail::kNoKey, RawDocument::children(3, 1)});
             d.nodes.push_back({kNull});
             d.nodes[2].payload = RawDocument::children(3, 1);
             d.nodes[1].payload = RawDocument::children(2, 2);
         },
         "has two containers"},
        {"an orphan node", [](RawDocument& d) { d.nodes.push_back({kNull}); }, "node 2: belongs to no container"},
        {"an unnamed member", [](RawDocument& d) { d.nodes[1].key = detail::kNoKey; }, "a member without a name"},
        {"a named element",
         [](RawDocument& d) {
             // Node 1 is an array, and its new child at index 2 carries key 0. A key belongs to a
             // member of an object, not to an array element.
             d.nodes[1].payload = RawDocument::children(2, 1);
             d.nodes.push_back({kNull, 0, 0});
         },
         "node 2: a named element"},
        {"string index out of range",
         [](RawDocument& d) {
             d.nodes[1] = {kString, 0, 9};
         },
         "node 1: string out of range"},
        {"not a number",
         [](RawDocument& d) {
             // A float's payload is its raw IEEE 754 bits. All exponent bits set with a fraction
             // that is not zero is NaN; the infinity in the next case has the same exponent with a
             // zero fraction.
             d.nodes[1] = {kFloat, 0, 0x7FF8000000000000ull};
         },
         "node 1: a number JSON cannot hold"},
        {"infinity",
         [](RawDocument& d) {
             d.nodes[1] = {kFloat, 0, 0x7FF0000000000000ull};
         },
         "a number JSON cannot hold"},
        {"payload on null",
         [](RawDocument& d) {
             // A kind without a value must have a payload of 0, so stray bits are refused and not
             // ignored.
             d.nodes[1] = {kNull, 0, 1};
         },
         "node 1: unexpected payload"},
        {"a named document", [](RawDocument& d) { d.nodes[0].key = 0; }, "the document value has a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built afresh for each case, so that one case's damage does not carry over into the next.
        RawDocument d = emptyScene();
        c.spoil(d);
        const std::string error = openError(d.Bytes());
        EXPECT_EQ(error.rfind("Bad.scene.cooked: invalid cooked document: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(CookedDocumentTest, NestingAndSizeHaveTheirCaps) {
    // A chain of 5,000 arrays: refused when opened, before anything recurses over it.
    RawDocument d;
    const uint32_t depth = 5000;
    // Node i holds node i + 1, so indices only grow and the null added after the loop, at index
    // 5000, closes the last range. Depth is the only thing wrong, as the second call shows by
    // opening the same bytes with a higher limit.
    for (uint32_t i = 0; i < depth; ++i) d.nodes.push_back({kArray, detail::kNoKey, RawDocument::children(i + 1, 1)});
    d.nodes.push_back({kNull});
    EXPECT_NE(openError(d.Bytes()).find("nested deeper than 1024 levels"), std::string::npos);
    EXPECT_EQ(openError(d.Bytes(), 6000), "");

    const std::string small = cook(R"({"objects": []})");
    // The cap is inclusive: one byte below the document's size refuses it, and exactly its size
    // lets it through.
    EXPECT_NE(openError(small, 1024, small.size() - 1).find("larger than"), std::string::npos);
    EXPECT_EQ(openError(small, 1024, small.size()), "");
}

class CookedLoadTest : public SceneFixture {};

TEST_F(CookedLoadTest, ABadCookedFileFailsTheLoadWithItsNameAndLeavesNothing) {
    RawDocument d = emptyScene();
    // Claims nodes 1 to 3 where the document ends at node 1.
    d.nodes[0].payload = RawDocument::children(1, 3);
    Scene* scene = SceneManager::CreateScene("Bad");
    SceneFileResult r = SceneFile::LoadScene(d.Bytes(), "Bad.scene.json", scene);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error.rfind("Bad.scene.json: invalid cooked document: ", 0), 0u) << r.error;
    EXPECT_EQ(scene->rootCount(), 0);

    // The cap is the bundle entry cap, a setting.
    const std::string ok = cook(R"({"objects": [{"name": "A"}]})");
    {
        // Applies only within this block. The load after it uses the same bytes and succeeds
        // because the earlier limits are back by then.
        testing_support::ScopedResourceLimits scoped([&](ResourceLimits& l) { l.maxBundleEntryBytes = ok.size() - 1; });
        r = SceneFile::LoadScene(ok, "Big.scene.json", scene);
        EXPECT_FALSE(r.success);
        EXPECT_NE(r.error.find("larger than"), std::string::npos) << r.error;
    }
    r = SceneFile::LoadScene(ok, "Big.scene.json", scene);
    EXPECT_TRUE(r.success) << r.error;
    // Exactly one root: neither the malformed document nor the oversized one left anything in this
    // scene, which all three loads share.
    EXPECT_EQ(scene->rootCount(), 1);
}

TEST_F(CookedLoadTest, ObjectsNestedPastTheLimitAreRefusedAsInTheJson) {
    // 300 objects deep: within what the document may nest, past what the reader builds.
    std::string text = R"({"objects": [)";
    // Each round opens an object and an array, so with the outer pair the document nests 602
    // containers deep while the objects nest 300 deep. The next loop closes them in pairs.
    for (int i = 0; i < 300; ++i) text += R"({"children": [)";
    for (int i = 0; i < 300; ++i) text += "]}";
    text += "]}";
    Scene* scene = SceneManager::CreateScene("Deep");
    SceneFileResult json = SceneFile::LoadScene(text, "Deep.scene.json", scene);
    SceneFileResult cooked = SceneFile::LoadScene(cook(text), "Deep.scene.json", scene);
    EXPECT_FALSE(cooked.success);
    EXPECT_NE(cooked.error.find("objects are nested deeper than 256 levels"), std::string::npos) << cooked.error;
    // The whole message is compared, so the cooked form must report the same place as the JSON
    // form and not merely the same kind of error.
    EXPECT_EQ(cooked.error, json.error);
    // The step gives destruction that waits for the end of a frame its chance to run, so what is
    // counted afterwards is what the two refused loads really left behind.
    Engine::Instance().Step(1.0f / 60);
    EXPECT_EQ(detail::ResourceSystem::Get().stagingArea()->childCount(), 0);
}

}  // namespace
}  // namespace scene_test
