// GIF decoding: frames composed on the screen (rectangles, transparency, disposal, interlacing),
// their delays, and GIFs that are cut off, over the caps or carry codes no table holds.

#include "engine/render/GifDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GifWriter.h"
#include "support/ScopedResourceLimits.h"

namespace {

using engine::DecodeGif;
using testing_support::GifWriter;

/// The frame's pixels as colour letters, top row first: R, G, B, W, or . for clear.
std::string picture(const engine::GifFrame& frame) {
    std::string out;
    const auto& t = *frame.texture;
    for (int y = t.height() - 1; y >= 0; --y) {
        for (int x = 0; x < t.width(); ++x) {
            const engine::Color c = t.GetPixel(x, y);
            out += c.a == 0 ? '.' : c.r > 0.5f && c.g > 0.5f ? 'W' : c.r > 0.5f ? 'R' : c.g > 0.5f ? 'G' : 'B';
        }
        out += '/';
    }
    return out;
}

TEST(GifDecodeTest, FramesAreComposedOnTheScreenWithTheirDelays) {
    GifWriter gif(3, 2);
    gif.control(1, 25);  // stays for the next frame
    gif.frame(0, 0, 3, 2, {0, 1, 2, 3, 3, 3});
    gif.control(2, 0, 3);  // index 3 clear; the rectangle cleared after it
    gif.frame(1, 0, 2, 1, {0, 3});
    gif.control(3, 10);  // restored after it
    gif.frame(0, 1, 1, 1, {1});
    gif.frame(2, 1, 1, 1, {0});
    const auto r = DecodeGif(gif.done());
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(picture(r.frames[0]), "RGB/WWW/");
    EXPECT_EQ(picture(r.frames[1]), "RRB/WWW/");
    EXPECT_EQ(picture(r.frames[2]), "R../GWW/");
    EXPECT_EQ(picture(r.frames[3]), "R../WWR/");
    EXPECT_FLOAT_EQ(r.frames[0].delay, 0.25f);
    EXPECT_FLOAT_EQ(r.frames[1].delay, 0.1f);  // 0 reads as a tenth of a second
    EXPECT_FLOAT_EQ(r.frames[2].delay, 0.1f);
}

TEST(GifDecodeTest, InterlacedRowsLandInTheirPlaces) {
    GifWriter gif(1, 5);
    // Stored order: row 0 (pass 1), row 4 (pass 2), row 2 (pass 3), rows 1 and 3 (pass 4).
    gif.frame(0, 0, 1, 5, {0, 1, 2, 3, 3}, true);
    const auto r = DecodeGif(gif.done());
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(picture(r.frames[0]), "R/W/B/W/G/");
}

TEST(GifDecodeTest, OutsideDataIsRefusedOrKeptUpToItsFault) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool success;
        size_t frames;
        std::string error;  // part of it
    };
    auto twoFrames = [] {
        GifWriter g(2, 1);
        g.frame(0, 0, 2, 1, {0, 1});
        g.frame(0, 0, 2, 1, {1, 0});
        return g.done();
    };
    std::vector<uint8_t> cut = twoFrames();
    cut.resize(cut.size() - 3);  // inside the second frame's data
    std::vector<uint8_t> badCode;
    {
        GifWriter g(2, 1);
        g.frame(0, 0, 2, 1, {4, 0, 7, 5}, false, true);  // 7: the table holds up to 6
        badCode = g.done();
    }
    std::vector<uint8_t> afterEnd;
    {
        GifWriter g(2, 1);
        // Codes after the end code in the same block are not read (sanitizers watch the bit reader).
        g.frame(0, 0, 2, 1, {4, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, true);
        afterEnd = g.done();
    }
    std::vector<uint8_t> wideFrame;
    {
        GifWriter g(2, 1);
        g.frame(0, 0, 9000, 1, {0});
        wideFrame = g.done();
    }
    const Case cases[] = {
        {"not a GIF", {'P', 'N', 'G', 0, 0, 0, 0, 0}, false, 0, "not a GIF"},
        {"cut in the header", {'G', 'I', 'F', '8', '9', 'a', 1}, false, 0, "header"},
        {"a screen over the caps", GifWriter(9000, 1).done(), false, 0, "outside the caps"},
        {"a frame over the caps", wideFrame, false, 0, "frame outside the caps"},
        {"cut in the second frame", cut, true, 2, "cut off"},
        {"a code beyond the table", badCode, false, 0, "beyond the table"},
        {"codes after the end", afterEnd, true, 1, ""},
        {"no frame", GifWriter(2, 1).done(), false, 0, "no frame"},
    };
    for (const Case& c : cases) {
        const auto r = DecodeGif(c.bytes, "art.gif");
        EXPECT_EQ(r.success, c.success) << c.what << ": " << r.error;
        EXPECT_EQ(r.frames.size(), c.frames) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(GifDecodeTest, AllFramesTogetherStayWithinThePictureCap) {
    testing_support::ScopedResourceLimits limits([](engine::ResourceLimits& l) { l.maxPicturePixels = 40; });
    GifWriter gif(2, 2);
    for (int i = 0; i < 20; ++i) gif.frame(0, 0, 2, 2, {0, 1, 2, 3});
    const auto r = DecodeGif(gif.done());
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.frames.size(), 5u);  // 5 x (4 + 4) pixels fill the 40
    EXPECT_NE(r.error.find("caps"), std::string::npos) << r.error;
}

}  // namespace
