// A deferred texture makes its pixels on the first access, once, whichever accessor comes first; a
// source that fails leaves an opaque white texture of the same size and says why.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/Texture2D.h"

namespace {

using engine::Color;
using engine::Texture2D;

// Gives deferred textures a lambda that fills an RGBA byte vector and returns whether it worked,
// then checks when that lambda runs and what is left if it fails. Size is known from the start,
// while the first pixel access runs the source and later accesses reuse its result. The first test
// counts calls for each accessor and then edits and replaces pixels; the second reads the white
// fallback and its stored reason.
TEST(Texture2DTest, DeferredPixelsAreMadeOnceOnTheFirstAccess) {
    const std::vector<uint8_t> bytes = {255, 0, 0, 255, 0, 0, 255, 255};  // red, then blue
    struct Case {
        const char* access;
        std::function<void(Texture2D&)> use;
    };
    const Case cases[] = {
        {"pixels", [&](Texture2D& t) { EXPECT_EQ(t.pixels(), bytes); }},
        {"GetPixel", [](Texture2D& t) { EXPECT_EQ(t.GetPixel(1, 0), Color::blue()); }},
        {"SetPixel", [](Texture2D& t) { t.SetPixel(0, 0, Color::green()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        int calls = 0;
        auto texture = Texture2D::Deferred(2, 1, [&](std::vector<uint8_t>* rgba, std::string*) {
            ++calls;
            *rgba = bytes;
            return true;
        });
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), 2);
        EXPECT_EQ(texture->height(), 1);
        EXPECT_EQ(calls, 0);
        c.use(*texture);
        // The second use must find the pixels already made; a source run on each access would
        // bring the count to 2.
        c.use(*texture);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(texture->hasPendingPixels());
        EXPECT_TRUE(texture->pixelError().empty());
    }
    // An edit applies to the pixels made, and new deferred pixels replace them when read.
    auto texture = Texture2D::Deferred(2, 1, [&](std::vector<uint8_t>* rgba, std::string*) {
        *rgba = bytes;
        return true;
    });
    // SetPixel comes before any read here, so the source has to run first: otherwise pixel 1 would
    // not be the source's blue.
    texture->SetPixel(0, 0, Color::green());
    EXPECT_EQ(texture->GetPixel(0, 0), Color::green());
    EXPECT_EQ(texture->GetPixel(1, 0), Color::blue());
    // The replacement also changes the size, from 2 x 1 to 1 x 1, and drops the green edit.
    ASSERT_TRUE(texture->SetDeferredPixelData(1, 1, [](std::vector<uint8_t>* rgba, std::string*) {
        *rgba = {0, 0, 0, 255};
        return true;
    }));
    EXPECT_EQ(texture->width(), 1);
    EXPECT_EQ(texture->GetPixel(0, 0), Color::black());
}

TEST(Texture2DTest, DeferredPixelsThatCannotBeMadeLeaveAWhiteTextureAndTheReason) {
    struct Case {
        const char* label;
        Texture2D::PixelSource source;
        const char* error;
    };
    const Case cases[] = {
        {"the source fails",
         [](std::vector<uint8_t>*, std::string* error) {
             *error = "the stream is cut off";
             return false;
         },
         "the stream is cut off"},
        {"the source makes too few bytes",
         [](std::vector<uint8_t>* rgba, std::string*) {
             // A 2 x 2 texture needs 2 * 2 * 4 = 16 bytes, so 3 must be refused although the
             // source returns true.
             rgba->assign(3, 0);
             return true;
         },
         "its pixels came to 3 bytes, not those of 2 x 2 pixels"},
    };
    engine::Debug::SetConsoleEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto texture = Texture2D::Deferred(2, 2, c.source, "broken");
        // This read is what runs the source, so it has to come before the check of pixelError.
        EXPECT_EQ(texture->GetPixel(1, 1), Color::white());
        EXPECT_EQ(texture->pixels().size(), 16u);
        EXPECT_EQ(texture->width(), 2);
        EXPECT_EQ(texture->pixelError(), c.error);
    }
    engine::Debug::SetConsoleEnabled(true);
}

}  // namespace
