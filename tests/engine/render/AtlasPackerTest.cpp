// The UI atlas packer (tools/atlas_packer), run as the build runs it: every sprite inside the atlas
// and clear of the others, its pixels, border and pivot carried, the same bytes from the same
// inputs, and a bad input refused with its file and the reason. The loader reads what it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <nlohmann/json.hpp>

#include "engine/render/ImageDecode.h"
#include "engine/render/SpriteAtlas.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored, which the byte-for-byte comparisons depend on. A file
// that can't be opened gives an empty string rather than an error, so the check made on the text
// is what fails.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held, so a test can swap a sprite's source for a broken one after
// addSprite has written it. The temporary stream closes at the end of its statement, so the text
// is on disk before the packer is run.
void writeAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Rgba {
    uint8_t r, g, b, a;
};

class AtlasPackerTest : public ::testing::Test {
protected:
    /// An SVG source whose root has `attributes`, and its "rendered" picture: one colour, or, for a
    /// sprite with a frame, a one-pixel frame of `edge` around it.
    void addSprite(const std::string& name, int w, int h, const std::string& attributes, Rgba fill,
                   Rgba edge = {0, 0, 0, 0}, bool framed = false) {
        // The attributes go into the root tag as given, well formed or not. The small rect is only
        // filler: the pixels come from the PNG written below, and both files get the same name and
        // size, so they agree unless a test changes one of them.
        writeAll(svgDir_ / (name + ".svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                                                "\" height=\"" + std::to_string(h) + "\" " + attributes +
                                                "><rect width=\"1\" height=\"1\"/></svg>\n");
        writePng(name, w, h, fill, edge, framed);
    }
    // Separate from addSprite so that a test can overwrite the picture alone and leave the source
    // declaring another size. The fatal assertion inside returns from this helper only; the caller
    // carries on.
    void writePng(const std::string& name, int w, int h, Rgba fill, Rgba edge = {0, 0, 0, 0}, bool framed = false) {
        std::vector<uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The frame takes one pixel from each side, so an 8 x 6 sprite keeps a 6 x 4
                // middle in the fill colour.
                const bool onEdge = framed && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
                const Rgba c = onEdge ? edge : fill;
                px.insert(px.end(), {c.r, c.g, c.b, c.a});
            }
        fs::create_directories(pngDir_);
        ASSERT_TRUE(stbi_write_png((pngDir_ / (name + ".png")).c_str(), w, h, 4, px.data(), w * 4));
    }

    /// Runs the packer; its exit status, with what it printed on stderr in `*err`.
    int run(const fs::path& out, std::string* err = nullptr, const std::string& extra = "") {
        // The shell truncates this file on each run, so the text read back belongs to the latest
        // run alone.
        const std::string errFile = dir_.file("stderr.txt");
        const std::string cmd = tool_ + " --svg-dir " + svgDir_.string() + " --png-dir " + pngDir_.string() +
                                " --atlas UI/Test --out " + out.string() + " " + extra + " > /dev/null 2> " + errFile;
        // This is the raw status from std::system, not a decoded exit code, so callers should only
        // compare it with zero.
        const int status = std::system(cmd.c_str());
        if (err) *err = readAll(errFile);
        return status;
    }

    // A fatal failure here keeps the test body from running, so a tool that was not built is
    // reported once and clearly.
    void SetUp() override { ASSERT_TRUE(fs::exists(tool_)) << tool_ << " is built with the resources"; }

    // Must stay declared before the paths below: members are initialised in declaration order, and
    // those paths are built from this directory.
    testing_support::TempDir dir_;
    fs::path svgDir_ = dir_.path() / "svg";
    fs::path pngDir_ = dir_.path() / "png";
    fs::path out_ = dir_.path() / "out";
    std::string tool_ = std::string(CADENZO_BUILD_DIR) + "/tools/atlas_packer";
};

TEST_F(AtlasPackerTest, PacksEverySpriteInsideTheAtlasApartWithItsPixelsBorderAndPivot) {
    struct Case {
        std::string name;
        int w, h;
        std::string attributes;
        int border[4];
        float pivot[2];
    };
    std::vector<Case> cases;
    for (int i = 0; i < 14; ++i) {
        // The factors and remainders spread the sizes without randomness: widths fall in 8 to 97
        // and heights in 6 to 75. Sprite 1 is 45 x 59 and sprite 2 is 74 x 42. The zero border and
        // centred pivot are what the packer must give when the source has neither attribute.
        Case c{"s" + std::to_string(i), 8 + (i * 37) % 90, 6 + (i * 53) % 70, "", {0, 0, 0, 0}, {0.5f, 0.5f}};
        // Sprites 0, 3, 6, 9 and 12 carry explicit values; the others check the defaults in the
        // same atlas.
        if (i % 3 == 0) {
            c.attributes = "data-border=\"1 2 3 4\" data-pivot=\"0.25 1\"";
            c.border[0] = 1, c.border[1] = 2, c.border[2] = 3, c.border[3] = 4;
            c.pivot[0] = 0.25f, c.pivot[1] = 1.0f;
        }
        cases.push_back(c);
        // Each sprite its own colour, framed in another, so a misplaced or flipped copy shows.
        addSprite(c.name, c.w, c.h, c.attributes, {uint8_t(20 + i * 15), uint8_t(200 - i * 10), 90, 255},
                  {255, uint8_t(i * 17), 0, 255}, true);
    }
    std::string err;
    ASSERT_EQ(run(out_, &err), 0) << err;

    const std::string pngBytes = readAll(out_ / "UI/Test.png");
    engine::ImageDecodeResult atlas =
        engine::DecodeImage({reinterpret_cast<const uint8_t*>(pngBytes.data()), pngBytes.size()}, "Test.png");
    // Fatal because the texture is dereferenced on the next line.
    ASSERT_TRUE(atlas.success) << atlas.error;
    const engine::Texture2D& tex = *atlas.texture;
    nlohmann::json index = nlohmann::json::parse(readAll(out_ / "UI/Test.atlas.json"));
    EXPECT_EQ(index["texture"], "UI/Test");
    EXPECT_EQ(index["width"], tex.width());
    EXPECT_EQ(index["height"], tex.height());
    // With the count equal, finding each expected name below also rules out extra entries.
    ASSERT_EQ(index["sprites"].size(), cases.size());
    // Listed by name, not in the order a file system happens to list the sources.
    std::vector<std::string> listed;
    for (const auto& e : index["sprites"]) listed.push_back(e["name"]);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));

    // Rects as stored (from the top), each grown by the 2-pixel padding: none may touch another.
    std::vector<std::array<int, 4>> rects;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Looked up by name because the two orders differ: sorted as text, s10 comes before s2.
        const auto it = std::find_if(index["sprites"].begin(), index["sprites"].end(),
                                     [&](const nlohmann::json& e) { return e["name"] == c.name; });
        ASSERT_NE(it, index["sprites"].end()) << c.name;
        const auto& e = *it;
        std::array<int, 4> r{e["rect"][0], e["rect"][1], e["rect"][2], e["rect"][3]};
        // The exact size must survive, so a sprite that was trimmed or turned on its side fails
        // here.
        EXPECT_EQ(r[2], c.w) << c.name;
        EXPECT_EQ(r[3], c.h) << c.name;
        EXPECT_GE(r[0], 0) << c.name;
        EXPECT_GE(r[1], 0) << c.name;
        EXPECT_LE(r[0] + r[2], tex.width()) << c.name;
        EXPECT_LE(r[1] + r[3], tex.height()) << c.name;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(e["border"][k], c.border[k]) << c.name;
        EXPECT_FLOAT_EQ(e["pivot"][0].get<float>(), c.pivot[0]) << c.name;
        EXPECT_FLOAT_EQ(e["pivot"][1].get<float>(), c.pivot[1]) << c.name;
        // Corner (frame colour) and middle (fill colour), in the picture's rows from the top.
        auto at = [&](int x, int y) { return tex.GetPixel(r[0] + x, tex.height() - 1 - (r[1] + y)); };
        // The position in cases is the loop number the colours were made from, so the expected
        // bytes can be worked out again. At the largest, 13, they are 215 red and 70 green for the
        // fill and 221 green for the frame, all within a byte.
        const int n = static_cast<int>(i);
        // Green identifies the frame, since its red is 255 for every sprite. Neighbouring sprites
        // differ by 17, far more than the half-step tolerance.
        EXPECT_NEAR(at(0, 0).g * 255, n * 17, 0.5) << c.name;
        EXPECT_NEAR(at(c.w - 1, c.h - 1).g * 255, n * 17, 0.5) << c.name;
        EXPECT_NEAR(at(c.w / 2, c.h / 2).r * 255, 20 + n * 15, 0.5) << c.name;
        EXPECT_NEAR(at(c.w / 2, c.h / 2).g * 255, 200 - n * 10, 0.5) << c.name;
        // The edge is repeated into the padding, so filtering at the rect's edge stays on the sprite.
        EXPECT_NEAR(at(-1, c.h / 2).g * 255, n * 17, 0.5) << c.name;
        EXPECT_NEAR(at(c.w / 2, c.h).g * 255, n * 17, 0.5) << c.name;
        // Only sprites already checked are in the list, so each pair is compared once and a sprite
        // never meets itself.
        for (const auto& o : rects) {
            // One axis with a gap of at least four pixels is enough, two for each sprite's
            // padding. A rect ending at x 10 needs its right-hand neighbour to start at 14 or
            // later: 10 + 2 <= 14 - 2.
            const bool apart = r[0] + r[2] + 2 <= o[0] - 2 || o[0] + o[2] + 2 <= r[0] - 2 ||
                               r[1] + r[3] + 2 <= o[1] - 2 || o[1] + o[3] + 2 <= r[1] - 2;
            EXPECT_TRUE(apart) << c.name << " overlaps another sprite or its padding";
        }
        rects.push_back(r);
        // Compared as parsed JSON, so layout and key order are free, but an extra or missing key
        // fails.
        EXPECT_EQ(nlohmann::json::parse(readAll(out_ / "UI/Test" / (c.name + ".sprite.json"))),
                  nlohmann::json({{"atlas", "UI/Test"}, {"sprite", c.name}}));
    }

    // What the packer writes is what the engine's loader accepts.
    std::string error;
    // The callback hands back the texture decoded above, whichever path the loader asks for.
    auto loaded = engine::SpriteAtlas::Parse(
        readAll(out_ / "UI/Test.atlas.json"), "UI/Test.atlas.json",
        [&](const std::string&, std::string*) { return atlas.texture; }, &error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(loaded->spriteCount(), static_cast<int>(cases.size()));
}

TEST_F(AtlasPackerTest, TheSameInputsGiveTheSameBytesAndRemovedSpritesLeaveNoReference) {
    // Added out of name order, with a half-transparent sprite among them.
    addSprite("b", 40, 30, "data-border=\"4 4 4 4\"", {10, 20, 30, 255});
    addSprite("a", 12, 50, "", {200, 20, 30, 128});
    addSprite("c", 64, 8, "data-pivot=\"0 0\"", {0, 0, 255, 255});
    ASSERT_EQ(run(out_), 0);
    // A second output directory, so anything in the files that depended on where they were written
    // would show as a difference.
    const fs::path again = dir_.path() / "again";
    ASSERT_EQ(run(again), 0);
    for (const char* f : {"UI/Test.png", "UI/Test.atlas.json", "UI/Test/a.sprite.json"})
        EXPECT_EQ(readAll(out_ / f), readAll(again / f)) << f;

    // Only the source goes; its picture stays in the PNG directory. The next run writes into the
    // same output, where b's reference from the first run still lies, so the packer itself has to
    // delete it.
    fs::remove(svgDir_ / "b.svg");
    ASSERT_EQ(run(out_), 0);
    EXPECT_FALSE(fs::exists(out_ / "UI/Test/b.sprite.json"));
    EXPECT_TRUE(fs::exists(out_ / "UI/Test/a.sprite.json"));
    // Searched with its quotes, because a bare b would also match the border key.
    EXPECT_EQ(readAll(out_ / "UI/Test.atlas.json").find("\"b\""), std::string::npos);
}

TEST_F(AtlasPackerTest, RefusesABadInputNamingItsFileAndTheReason) {
    // {case, sets up the one bad input beside a good sprite, the file named, the reason}
    struct Case {
        std::string what;
        // Called inside the loop, after the directories are emptied, not while the table is built.
        std::function<void()> setUp;
        std::string file;
        std::string reason;
        // Further packer options, used by the case that caps the atlas at 64 so that a 100-pixel
        // sprite can't fit.
        std::string extra = "";
    };
    const Rgba red{255, 0, 0, 255};
    // The first border case exceeds the limit by a single pixel: 30 + 11 = 41 against a width of
    // 40.
    const std::vector<Case> cases = {
        {"border wider than the picture", [&] { addSprite("x", 40, 20, "data-border=\"30 0 11 0\"", red); }, "x.svg",
         "wider or taller than the 40 x 20 picture"},
        {"border of three numbers", [&] { addSprite("x", 40, 20, "data-border=\"1 2 3\"", red); }, "x.svg",
         "not four whole pixel counts"},
        {"negative border", [&] { addSprite("x", 40, 20, "data-border=\"1 -2 3 4\"", red); }, "x.svg",
         "not four whole pixel counts"},
        {"pivot outside the sprite", [&] { addSprite("x", 40, 20, "data-pivot=\"2 0\"", red); }, "x.svg", "data-pivot"},
        {"no picture rendered",
         [&] {
             // A complete, valid pair is written first, then one half is spoiled, so the error can
             // only come from that half.
             addSprite("x", 40, 20, "", red);
             fs::remove(pngDir_ / "x.png");
         },
         "x.png", "missing"},
        {"picture of another size",
         [&] {
             addSprite("x", 40, 20, "", red);
             writePng("x", 10, 10, red);
         },
         "x.png", "is 10 x 10, but x.svg says 40 x 20"},
        {"renders nothing",
         [&] {
             // The colour is white but alpha is 0 in every pixel, so it is the transparency that
             // counts as rendering nothing.
             addSprite("x", 40, 20, "", {255, 255, 255, 0});
         },
         "x.svg", "renders nothing"},
        {"name not lower case", [&] { addSprite("Big", 40, 20, "", red); }, "Big.svg", "lower-case letters"},
        {"not an SVG",
         [&] {
             addSprite("x", 40, 20, "", red);
             writeAll(svgDir_ / "x.svg", "<html/>");
         },
         "x.svg", "root element is not <svg>"},
        {"not XML",
         [&] {
             addSprite("x", 40, 20, "", red);
             writeAll(svgDir_ / "x.svg", "<svg width=\"4\"");
         },
         "x.svg", "not readable as XML"},
        {"size in another unit",
         [&] {
             addSprite("x", 40, 20, "", red);
             writeAll(svgDir_ / "x.svg", "<svg width=\"50%\" height=\"20\"/>");
         },
         "x.svg", "width and height in whole pixels"},
        {"larger than the atlas may be", [&] { addSprite("x", 100, 20, "", red); }, "",
         "do not fit in an atlas of 64 x 64", "--max-size 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without clearing both directories, an earlier case's bad sprite would remain and could
        // be the one reported.
        fs::remove_all(svgDir_);
        fs::remove_all(pngDir_);
        addSprite("good", 8, 8, "", red);
        c.setUp();
        std::string err;
        // These checks are non-fatal, so one failing case does not hide the rest, and the trace
        // above names it.
        EXPECT_NE(run(out_, &err, c.extra), 0);
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }

    // Needs its own run because the loop puts a good sprite in every case. The source directory
    // exists but is empty, while pictures from the last case remain.
    fs::remove_all(svgDir_);
    fs::create_directories(svgDir_);
    std::string err;
    EXPECT_NE(run(out_, &err), 0);
    EXPECT_NE(err.find("holds no .svg files"), std::string::npos) << err;
}

}  // namespace
