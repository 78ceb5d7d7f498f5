// Sprite atlases: what an index must hold before any sprite is handed out, the sprites in the engine's
// coordinates, loading by resource path, and the UI kit as the build makes it from content/ui.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Checks sprite atlases from the index text up to sprites loaded by path. The first tests parse
// indexes and references held in memory, with a stand-alone loader handing over the texture, so
// they need no files. The kit tests point the resource root at the build's output and compare it
// with the SVG sources and the palette, so the build must have produced those resources first. The
// last test builds a folder of its own with broken references and checks that the reason for a
// failure reaches the caller of the load.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, since opening a file does not create them. The stream is a
// temporary that closes at the end of the statement, so the text is on disk before the next load
// reads it.
void writeAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Makes a loader that returns the same texture for any path. The texture is held by the loader,
// but `askedFor` is a plain pointer: the string must outlive the loader, and it receives the path
// that the parser asked for.
SpriteAtlas::TextureLoader giving(std::shared_ptr<Texture2D> texture, std::string* askedFor = nullptr) {
    return [texture, askedFor](const std::string& path, std::string*) {
        if (askedFor) *askedFor = path;
        return texture;
    };
}

// Rects are x, y from the top, width, height; borders are left, top, right, bottom. The second
// sprite leaves out border and pivot to bring out their defaults.
constexpr const char* kIndex = R"({"format": 1, "texture": "UI/Test", "width": 64, "height": 32, "sprites": [
    {"name": "panel", "rect": [2, 4, 10, 20], "border": [1, 2, 3, 4], "pivot": [0.25, 0.75]},
    {"name": "icon", "rect": [14, 0, 50, 32]}]})";

TEST(SpriteAtlasTest, SpritesShareTheTextureWithRectsFromTheBottomAndBordersByEdge) {
    auto texture = std::make_shared<Texture2D>(64, 32, "Test");
    std::string askedFor;
    std::string error;
    auto atlas = SpriteAtlas::Parse(kIndex, "UI/Test.atlas.json", giving(texture, &askedFor), &error);
    ASSERT_NE(atlas, nullptr) << error;
    // The path goes to the loader as the index writes it, with no extension added.
    EXPECT_EQ(askedFor, "UI/Test");
    EXPECT_EQ(atlas->texture(), texture);
    // Names come back sorted, although the index lists `panel` first.
    EXPECT_EQ(atlas->spriteNames(), (std::vector<std::string>{"icon", "panel"}));

    auto panel = atlas->GetSprite("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->texture(), texture);
    EXPECT_EQ(panel->name(), "panel");
    // 4 rows from the top of a 32-row picture, 20 rows tall: rows 8..27 counted from the bottom.
    EXPECT_EQ(panel->rect().x, 2);
    EXPECT_EQ(panel->rect().y, 8);
    EXPECT_EQ(panel->rect().width, 10);
    EXPECT_EQ(panel->rect().height, 20);
    // Four different widths, so two swapped edges cannot go unnoticed.
    EXPECT_EQ(panel->border().left, 1);
    EXPECT_EQ(panel->border().top, 2);
    EXPECT_EQ(panel->border().right, 3);
    EXPECT_EQ(panel->border().bottom, 4);
    EXPECT_TRUE(panel->hasBorder());
    EXPECT_FLOAT_EQ(panel->pivot().x, 0.25f);
    // The pivot is handed on as written; unlike the rect's y it is not turned over.
    EXPECT_FLOAT_EQ(panel->pivot().y, 0.75f);

    auto icon = atlas->GetSprite("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->hasBorder());
    // A sprite without these fields gets no border and a pivot in its centre.
    EXPECT_FLOAT_EQ(icon->pivot().x, 0.5f);
    // A sprite as tall as the texture starts at the bottom row: 32 - 0 - 32 = 0.
    EXPECT_EQ(icon->rect().y, 0);
    EXPECT_EQ(atlas->GetSprite("nothing"), nullptr);
}

TEST(SpriteAtlasTest, RefusesAnIndexThatDoesNotFitItsTexture) {
    // {case, index, what the error must say}; the texture is always 64 x 32.
    const auto sprites = [](const std::string& entries) {
        // Wraps the entries in a valid header, so the sprite entry is the only thing that can be
        // refused.
        return R"({"format": 1, "texture": "UI/Test", "width": 64, "height": 32, "sprites": [)" + entries + "]}";
    };
    // The limits are just crossed: 60 + 5 = 65 passes the width of 64, 30 + 5 = 35 passes the
    // height of 32, and borders of 6 + 5 = 11 do not fit in 10. The huge width is the largest
    // signed 64-bit value, where adding an x to it first could overflow. Each reason is a fragment
    // of the message, so the wording around it may change.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"not JSON", "{\"format\": 1,", "invalid JSON"},
        {"nested too deep", std::string(300, '[') + std::string(300, ']'), "nested deeper"},
        {"not an object", "[]", "JSON object"},
        {"other format", R"({"format": 2, "texture": "UI/Test", "width": 64, "height": 32, "sprites": []})", "format"},
        {"no texture", R"({"format": 1, "width": 64, "height": 32, "sprites": []})", "\"texture\""},
        {"texture outside the folder", R"({"format": 1, "texture": "../x", "width": 64, "height": 32, "sprites": []})",
         "\"texture\""},
        {"size of another texture", R"({"format": 1, "texture": "UI/Test", "width": 64, "height": 64, "sprites": []})",
         "is 64 x 32, the index says 64 x 64"},
        {"no size", R"({"format": 1, "texture": "UI/Test", "sprites": []})", "\"width\""},
        {"no sprites", R"({"format": 1, "texture": "UI/Test", "width": 64, "height": 32})", "\"sprites\""},
        {"rect past the right edge", sprites(R"({"name": "a", "rect": [60, 0, 5, 5]})"), "reaches outside"},
        {"rect past the bottom", sprites(R"({"name": "a", "rect": [0, 30, 5, 5]})"), "reaches outside"},
        {"rect overflowing", sprites(R"({"name": "a", "rect": [0, 0, 9223372036854775807, 5]})"), "\"rect\""},
        {"negative rect", sprites(R"({"name": "a", "rect": [-1, 0, 5, 5]})"), "\"rect\""},
        {"fractional rect", sprites(R"({"name": "a", "rect": [0.5, 0, 5, 5]})"), "\"rect\""},
        {"short rect", sprites(R"({"name": "a", "rect": [0, 0, 5]})"), "\"rect\""},
        {"empty rect", sprites(R"({"name": "a", "rect": [0, 0, 0, 5]})"), "empty"},
        {"border wider than the rect", sprites(R"({"name": "a", "rect": [0, 0, 10, 10], "border": [6, 0, 5, 0]})"),
         "border is wider"},
        {"border taller than the rect", sprites(R"({"name": "a", "rect": [0, 0, 10, 10], "border": [0, 6, 0, 5]})"),
         "border is wider or taller"},
        {"negative border", sprites(R"({"name": "a", "rect": [0, 0, 10, 10], "border": [0, -1, 0, 0]})"), "\"border\""},
        {"pivot not numbers", sprites(R"({"name": "a", "rect": [0, 0, 10, 10], "pivot": ["x", 0]})"), "\"pivot\""},
        {"no name", sprites(R"({"rect": [0, 0, 10, 10]})"), "sprite 0 has no name"},
        {"same name twice", sprites(R"({"name": "a", "rect": [0, 0, 1, 1]}, {"name": "a", "rect": [1, 1, 1, 1]})"),
         "two sprites are named 'a'"},
    };
    auto texture = std::make_shared<Texture2D>(64, 32, "Test");
    // One bad entry refuses the whole atlas: the result is null, and the message names both the
    // index and the reason.
    for (const auto& [what, index, reason] : cases) {
        std::string error;
        EXPECT_EQ(SpriteAtlas::Parse(index, "UI/Test.atlas.json", giving(texture), &error), nullptr) << what;
        EXPECT_NE(error.find("UI/Test.atlas.json"), std::string::npos) << what << ": " << error;
        EXPECT_NE(error.find(reason), std::string::npos) << what << ": " << error;
    }

    std::string error;
    // A loader reports failure by returning null and writing the reason through its second
    // parameter.
    auto noTexture = [](const std::string&, std::string* why) -> std::shared_ptr<Texture2D> {
        *why = "there is no Texture2D 'UI/Test'";
        return nullptr;
    };
    EXPECT_EQ(SpriteAtlas::Parse(kIndex, "UI/Test.atlas.json", noTexture, &error), nullptr);
    // The loader's own reason is kept behind the parser's words, so the cause is not lost on the
    // way up.
    EXPECT_NE(error.find("cannot be loaded: there is no Texture2D 'UI/Test'"), std::string::npos) << error;
}

TEST(SpriteAtlasTest, SpriteReferencesNameAnAtlasInsideTheFolder) {
    SpriteReference ref;
    std::string error;
    ASSERT_TRUE(ParseSpriteReference(R"({"atlas": "UI/Kit", "sprite": "btn_primary"})", "x.sprite.json", &ref, &error))
        << error;
    EXPECT_EQ(ref.atlas, "UI/Kit");
    EXPECT_EQ(ref.sprite, "btn_primary");
    // In order: no sprite, an absolute path, a path climbing out with `..`, an empty sprite name,
    // an array in place of an object, and JSON that breaks off.
    for (const char* bad :
         {R"({"atlas": "UI/Kit"})", R"({"atlas": "/etc/x", "sprite": "a"})", R"({"atlas": "UI/../..", "sprite": "a"})",
          R"({"atlas": "UI/Kit", "sprite": ""})", "[1]", "{"}) {
        // Emptied for each input, so a message left from the one before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(ParseSpriteReference(bad, "x.sprite.json", &ref, &error)) << bad;
        EXPECT_NE(error.find("x.sprite.json"), std::string::npos) << bad << ": " << error;
    }
}

/// The kit's sources and the resources folder the build made from them.
class UiKitTest : public testing_support::EngineTest {
protected:
    // The base goes first, so nothing in its set-up can replace the root chosen here.
    void SetUp() override {
        EngineTest::SetUp();
        Resources::SetRoot(resources_.string());
    }

    // What one SVG states about itself. A size stays 0 when its attribute is not found, and then
    // the comparison fails, because an atlas refuses empty rects.
    struct Source {
        std::string name;
        int width = 0, height = 0;
        int border[4] = {0, 0, 0, 0};  // left top right bottom, as the SVG writes it
        std::string text;
    };
    // Reads the SVG files directly in the kit folder, not those in subfolders, and takes the
    // sprite's name from the file name.
    static std::vector<Source> sources() {
        std::vector<Source> out;
        for (const auto& entry : fs::directory_iterator(kitDir_)) {
            if (entry.path().extension() != ".svg") continue;
            Source s;
            s.name = entry.path().stem().string();
            s.text = readAll(entry.path());
            std::smatch m;
            // Searches just the text up to the first `>`, so the width of a shape inside the
            // drawing is not taken for the picture's. A source therefore has to begin with its svg
            // tag.
            const std::string root = s.text.substr(0, s.text.find('>'));
            // The space before the word keeps attributes such as `stroke-width` from matching.
            if (std::regex_search(root, m, std::regex(R"( width="(\d+)\")"))) s.width = std::stoi(m[1]);
            if (std::regex_search(root, m, std::regex(R"( height="(\d+)\")"))) s.height = std::stoi(m[1]);
            if (std::regex_search(root, m, std::regex(R"(data-border="(\d+) (\d+) (\d+) (\d+)\")")))
                for (int i = 0; i < 4; ++i) s.border[i] = std::stoi(m[i + 1]);
            out.push_back(std::move(s));
        }
        // Directory order is unspecified; sorting makes the failures appear in the same order on
        // each run.
        std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
        return out;
    }

    // Static, because `sources` is static and needs it without a fixture object.
    static inline const fs::path kitDir_ = fs::path(CADENZO_SOURCE_DIR) / "content/ui/Kit";
    fs::path resources_ = fs::path(CADENZO_BUILD_DIR) / "resources";
};

TEST_F(UiKitTest, EverySourceIsASpriteOfOneSharedTextureWithItsSizeAndBorder) {
    const auto kit = sources();
    // A wrong or empty folder would give no sources and let the loop below pass unrun; the minimum
    // catches that.
    ASSERT_GE(kit.size(), 20u);
    std::string error;
    auto atlas = Resources::Load<SpriteAtlas>("UI/Kit", &error);
    ASSERT_NE(atlas, nullptr) << error;
    // The path is the same as for the atlas: the requested type decides which of the files called
    // Kit is read.
    auto texture = Resources::Load<Texture2D>("UI/Kit", &error);
    ASSERT_NE(texture, nullptr) << error;
    // Compares pointers: the texture loaded by path and the one inside the atlas are a single
    // object.
    EXPECT_EQ(atlas->texture(), texture);
    // Nothing packed that has no source (a removed SVG leaves no sprite behind).
    EXPECT_EQ(atlas->spriteCount(), static_cast<int>(kit.size()));

    for (const Source& s : kit) {
        SCOPED_TRACE(s.name);
        // Goes through the sprite's reference file to the atlas, the path a caller uses, and not
        // through `GetSprite`.
        auto sprite = Resources::Load<Sprite>("UI/Kit/" + s.name, &error);
        ASSERT_NE(sprite, nullptr) << error;
        EXPECT_EQ(sprite->texture(), texture);
        EXPECT_EQ(sprite->name(), s.name);
        const Sprite::Rect r = sprite->rect();
        EXPECT_EQ(r.width, s.width);
        EXPECT_EQ(r.height, s.height);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, texture->width());
        EXPECT_LE(r.y + r.height, texture->height());
        EXPECT_EQ(sprite->border().left, s.border[0]);
        EXPECT_EQ(sprite->border().top, s.border[1]);
        EXPECT_EQ(sprite->border().right, s.border[2]);
        EXPECT_EQ(sprite->border().bottom, s.border[3]);
        // The picture at that rect is the sprite: drawn where the rect says, not blank.
        int opaque = 0;
        // Rect and GetPixel both count rows from the bottom, so adding y to the rect's y stays
        // within the sprite.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                opaque += texture->GetPixel(static_cast<int>(r.x) + x, static_cast<int>(r.y) + y).a > 0.5f;
        // More than an eighth must be opaque, for instance over 128 of the 1024 pixels in a 32 x
        // 32 sprite. This leaves room for thin icons but catches a rect over an empty area.
        EXPECT_GT(opaque, s.width * s.height / 8);
        // Loaded once: the same path gives the same sprite.
        EXPECT_EQ(Resources::Load<Sprite>("UI/Kit/" + s.name), sprite);
    }
    // A nine-patch is sliced where its middle is flat: the middle column of the primary button's
    // stretchable band is one colour, so stretching it shows no seam.
    auto button = Resources::Load<Sprite>("UI/Kit/btn_primary");
    ASSERT_NE(button, nullptr);
    const Sprite::Rect r = button->rect();
    // One row above the start of the band over the bottom border, so the row read lies inside the
    // part that stretches.
    const int midY = static_cast<int>(r.y + button->border().bottom + 1);
    const Color first = texture->GetPixel(static_cast<int>(r.x + button->border().left), midY);
    // Runs from the first column after the left border to the last one before the right: a 40 wide
    // sprite with borders of 12 would give columns 12 to 27. Colours are compared exactly with the
    // first.
    for (int x = static_cast<int>(r.x + button->border().left); x < r.x + r.width - button->border().right; ++x) {
        const Color c = texture->GetPixel(x, midY);
        EXPECT_EQ(c.r, first.r);
        EXPECT_EQ(c.g, first.g);
        EXPECT_EQ(c.b, first.b);
    }
    // The flat white sprite really is white, for untextured images drawn from the same atlas.
    auto white = Resources::Load<Sprite>("UI/Kit/white");
    ASSERT_NE(white, nullptr);
    // Four pixels in from the corner, away from any edge blending; the sprite has to be larger
    // than that both ways.
    const Color w = texture->GetPixel(static_cast<int>(white->rect().x + 4), static_cast<int>(white->rect().y + 4));
    EXPECT_EQ(w.r, 1.0f);
    EXPECT_EQ(w.a, 1.0f);
}

TEST_F(UiKitTest, EveryColourTheKitPaintsIsInThePalette) {
    nlohmann::json palette = nlohmann::json::parse(readAll(fs::path(CADENZO_SOURCE_DIR) / "content/ui/palette.json"));
    std::set<std::string> listed;
    // Colours are compared as text, so case counts: #AABBCC and #aabbcc would be two entries, and
    // a source must spell a colour as the palette does.
    for (const auto& [name, colour] : palette["colours"].items()) listed.insert(colour["hex"].get<std::string>());
    // Text sizes have to be whole numbers, not text or fractions.
    for (const char* size : {"display", "body"}) EXPECT_TRUE(palette["textSizes"][size].is_number_integer()) << size;
    for (const Source& s : sources()) {
        const std::regex hex("#[0-9A-Fa-f]{6}");
        for (auto it = std::sregex_iterator(s.text.begin(), s.text.end(), hex); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(listed.count(it->str())) << s.name << " paints " << it->str() << ", which the palette lacks";
    }
    // The build copies it for panels to read.
    EXPECT_EQ(readAll(resources_ / "UI/Palette.json"),
              readAll(fs::path(CADENZO_SOURCE_DIR) / "content/ui/palette.json"));
}

// The same path answers to two types: as an atlas it gives the packed sprites, as a sprite the
// entire picture without a border.
TEST_F(UiKitTest, APictureFileIsASpriteOverItsWholeTexture) {
    std::string error;
    auto whole = Resources::Load<Sprite>("UI/Kit", &error);  // UI/Kit.png itself
    ASSERT_NE(whole, nullptr) << error;
    auto atlas = Resources::Load<SpriteAtlas>("UI/Kit");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(whole->rect().width, atlas->texture()->width());
    EXPECT_EQ(whole->rect().height, atlas->texture()->height());
    EXPECT_FALSE(whole->hasBorder());
}

TEST_F(UiKitTest, AReferenceToAMissingSpriteOrAtlasLoadsNothingAndSaysWhy) {
    // A folder with the built kit and some broken references beside it.
    testing_support::TempDir dir;
    fs::create_directories(dir.path() / "UI");
    // With a working kit in place, `gone` fails for its missing sprite alone and not for a missing
    // atlas. The folder is made first because copying a file does not create it.
    for (const char* f : {"UI/Kit.png", "UI/Kit.atlas.json"}) fs::copy_file(resources_ / f, dir.path() / f);
    writeAll(dir.path() / "UI/Kit/gone.sprite.json", R"({"atlas": "UI/Kit", "sprite": "gone"})");
    writeAll(dir.path() / "UI/Kit/lost.sprite.json", R"({"atlas": "UI/Nowhere", "sprite": "btn_primary"})");
    writeAll(dir.path() / "UI/Kit/bad.sprite.json", R"({"atlas": 3})");
    // Names a texture that does exist, so loading gets as far as comparing sizes and fails there.
    writeAll(dir.path() / "UI/Bad.atlas.json", R"({"format": 1, "texture": "UI/Kit", "width": 1, "height": 1,
                                                   "sprites": []})");
    writeAll(dir.path() / "UI/Kit/wrongsize.sprite.json", R"({"atlas": "UI/Bad", "sprite": "a"})");
    // Replaces the root from SetUp for the rest of this test; the next kit test sets its own
    // again.
    Resources::SetRoot(dir.str());

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"UI/Kit/gone", "has no sprite 'gone'"},
        {"UI/Kit/lost", "atlas 'UI/Nowhere' cannot be loaded"},
        {"UI/Kit/bad", "names its \"atlas\""},
        {"UI/Kit/wrongsize", "the index says 1 x 1"},
    };
    for (const auto& [path, reason] : cases) {
        std::string error;
        EXPECT_EQ(Resources::Load<Sprite>(path, &error), nullptr) << path;
        EXPECT_NE(error.find(reason), std::string::npos) << path << ": " << error;
        // The requested path must appear even when the fault lies deeper: for `wrongsize` it is
        // the atlas index that is wrong, yet the message still leads back to the reference.
        EXPECT_NE(error.find(path), std::string::npos) << path << ": " << error;
    }
    // The good part of the same folder still loads.
    writeAll(dir.path() / "UI/Kit/btn_primary.sprite.json", R"({"atlas": "UI/Kit", "sprite": "btn_primary"})");
    // This reference was written after the failed loads, so neither they nor the broken files
    // beside it may keep the kit from loading.
    EXPECT_NE(Resources::Load<Sprite>("UI/Kit/btn_primary"), nullptr);
}

}  // namespace
