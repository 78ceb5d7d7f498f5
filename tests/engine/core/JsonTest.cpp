/*
 * Feeds ParseJson literal and generated text and checks the flag it returns, the tree it fills and
 * the error text. The cases cover both nlohmann tree types, the nesting limit from both sides, and
 * malformed input. A refused parse must leave a null tree, even when the output held one before.
 */
#include "engine/core/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// nested(3) gives "[[[]]]"; `depth` must not be negative.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonTest, ParsesOrdinaryDocumentsIntoBothKindsOfTree) {
    nlohmann::json plain;
    ASSERT_TRUE(engine::ParseJson(R"({"a":[1,2,{"b":null}],"c":"\u4e2d"})", "x.json", &plain));
    EXPECT_EQ(plain["a"][2].contains("b"), true);
    // The escape U+4E2D decodes to three UTF-8 bytes.
    EXPECT_EQ(plain["c"], "\xE4\xB8\xAD");

    nlohmann::ordered_json ordered;
    ASSERT_TRUE(engine::ParseJson(R"({"z":1,"a":2})", "y.json", &ordered));
    // The ordered tree keeps the written order; a sorted one would begin with "a".
    EXPECT_EQ(ordered.begin().key(), "z");
}

TEST(JsonTest, TheLimitIsInclusiveAndADeeperDocumentIsRefusedWithItsSourceAndDepth) {
    nlohmann::json out;
    EXPECT_TRUE(engine::ParseJson(nested(engine::kMaxJsonDepth), "ok.json", &out));
    std::string error;
    EXPECT_FALSE(engine::ParseJson(nested(engine::kMaxJsonDepth + 1), "deep.json", &out, &error));
    EXPECT_EQ(error, "deep.json: JSON nested deeper than 256 levels");
    // The successful parse above filled `out`, so null here means the refused parse cleared it.
    EXPECT_TRUE(out.is_null());
}

TEST(JsonTest, AHundredThousandLevelsNeitherCrashNorLeaveADeepTreeBehind) {
    // Objects and arrays mixed, unterminated: the parse must stop at the limit, not at the end.
    std::string text;
    // Gives {"k":[{"k":[ and so on, with nothing ever closed.
    for (int i = 0; i < 100000; ++i) text += (i % 2) ? "[" : "{\"k\":";
    nlohmann::ordered_json out;
    std::string error;
    EXPECT_FALSE(engine::ParseJson(text, "record", &out, &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos);
    EXPECT_EQ(out.dump(), "null");
}

TEST(JsonTest, SyntaxErrorsNameTheSourceAndThePlace) {
    nlohmann::json out;
    std::string error;
    EXPECT_FALSE(engine::ParseJson("{\"a\": }", "scene.json", &out, &error));
    // rfind with position 0 tests for a prefix, so the rest of the library's message is left open.
    // Column 7 is the closing brace.
    EXPECT_EQ(error.rfind("scene.json: invalid JSON: parse error at line 1, column 7", 0), 0u) << error;
    EXPECT_FALSE(engine::ParseJson("", "empty.json", &out, &error));
    EXPECT_EQ(error.rfind("empty.json: invalid JSON: ", 0), 0u) << error;
}

}  // namespace
