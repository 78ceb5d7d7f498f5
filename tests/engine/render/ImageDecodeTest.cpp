// Pictures from outside decode only as the format their name and bytes agree on, and only within
// the size caps: a few bytes that claim a picture of gigabytes are refused before any pixel is.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "../scene/SceneTestSupport.h"
#include "engine/core/Debug.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "support/ScopedResourceLimits.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine::DecodeImage;
using engine::ImageDecodeResult;
using engine::ResourceLimits;
using testing_support::ScopedResourceLimits;

void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

/// `w` x `h` RGBA pixels, top row first, each pixel different.
std::vector<uint8_t> pattern(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 5), 255});
    return rgba;
}

Bytes png(int w, int h) {
    Bytes out;
    const std::vector<uint8_t> rgba = pattern(w, h);
    EXPECT_TRUE(stbi_write_png_to_func(append, &out, w, h, 4, rgba.data(), w * 4));
    return out;
}

Bytes jpeg(int w, int h) {
    Bytes out;
    const std::vector<uint8_t> rgba = pattern(w, h);
    EXPECT_TRUE(stbi_write_jpg_to_func(append, &out, w, h, 4, rgba.data(), 90));
    return out;
}

/// 31 bytes that a decoder trying every format reads as a 19536 x 17748 TGA: 1.4 GB of pixels.
Bytes fakeTga() {
    Bytes b(31, 0);
    b[2] = 2;  // uncompressed true colour, no colour map
    b[12] = 19536 & 0xFF, b[13] = 19536 >> 8;
    b[14] = 17748 & 0xFF, b[15] = 17748 >> 8;
    b[16] = 24;
    return b;
}

/// A PNG whose header says `w` x `h` while its data is that of the picture it was written as.
Bytes withStatedSize(Bytes picture, uint32_t w, uint32_t h) {
    // Signature (8), IHDR length and type (8), then width and height, big-endian.
    for (int k = 0; k < 4; ++k) {
        picture[16 + k] = static_cast<uint8_t>(w >> (24 - 8 * k));
        picture[20 + k] = static_cast<uint8_t>(h >> (24 - 8 * k));
    }
    return picture;
}

/// The offset of the first segment with `marker` (after its 0xFF), or 0.
size_t findMarker(const Bytes& b, uint8_t marker) {
    for (size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker) return i + 1;
    return 0;
}

/// A JPEG whose first Huffman table lists 256 + 255 codes in its 16-bit row.
Bytes withOverfullHuffmanTable(Bytes picture) {
    const size_t dht = findMarker(picture, 0xC4);
    EXPECT_NE(dht, 0u);
    picture[dht + 3 + 16] = 255;  // marker, length (2), class and id, then 16 counts
    picture[dht + 3 + 15] = 255;
    return picture;
}

/// The same, cut off after the counts: the decoder reads zeros past the end and goes on.
Bytes withOverfullHuffmanTableAtTheEnd(Bytes picture) {
    picture = withOverfullHuffmanTable(picture);
    picture.resize(findMarker(picture, 0xC4) + 3 + 17);
    return picture;
}

/// A JPEG whose scan decodes its first component with Huffman tables 3, which it never defines.
Bytes withUndefinedHuffmanTables(Bytes picture) {
    const size_t sos = findMarker(picture, 0xDA);
    EXPECT_NE(sos, 0u);
    picture[sos + 5] = 0x33;  // marker, length (2), components, then each: id, tables
    return picture;
}

/// A JPEG whose first two components sample 2 and 3 across: 3 is then the largest, and 2 does not
/// divide it.
Bytes withUnevenSampling(Bytes picture) {
    const size_t sof = findMarker(picture, 0xC0);
    EXPECT_NE(sof, 0u);
    EXPECT_EQ(picture[sof + 8], 3);  // components; each is an id, then sampling, then its table
    picture[sof + 10] = 0x22;
    picture[sof + 13] = 0x31;
    return picture;
}

TEST(ImageDecodeTest, PicturesDecodeAsTheFormatTheirNameAndBytesAgreeOn) {
    struct Case {
        const char* label;
        Bytes bytes;
        const char* name;
        const char* error;  // nullptr: decodes
        const char* textureName = "";
    };
    const Bytes pngSignature = png(1, 1);
    const Case cases[] = {
        {"png named .png", png(3, 2), "tail.png", nullptr, "tail"},
        {"png, extension in capitals", png(3, 2), "ui/TAIL.PNG", nullptr, "ui/TAIL"},
        {"png named without an extension", png(3, 2), "tail", nullptr, "tail"},
        {"jpeg named .jpg", jpeg(16, 8), "photo.jpg", nullptr, "photo"},
        {"jpeg named .jpeg", jpeg(16, 8), "photo.jpeg", nullptr, "photo"},
        {"jpeg named without an extension", jpeg(16, 8), "", nullptr, ""},
        {"jpeg named .png", jpeg(16, 8), "photo.png", "the name says PNG but the data is JPEG"},
        {"png named .jpg", png(3, 2), "tail.jpg", "the name says JPEG but the data is PNG"},
        {"a TGA named .png", fakeTga(), "fake.png", "the data is not a PNG or JPEG picture"},
        {"a TGA without a name", fakeTga(), "", "the data is not a PNG or JPEG picture"},
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}, "a.png", "the data is not a PNG or JPEG picture"},
        {"nothing", Bytes{}, "a.png", "no picture data"},
        {"a PNG signature alone", Bytes(pngSignature.begin(), pngSignature.begin() + 8), "a.png",
         "unreadable PNG header"},
        // Both would make the decoder write past its tables or planes.
        {"a JPEG Huffman table of 510 codes", withOverfullHuffmanTable(jpeg(16, 8)), "a.jpg",
         "a JPEG Huffman table is malformed"},
        {"a JPEG Huffman table of 510 codes cut off by the end", withOverfullHuffmanTableAtTheEnd(jpeg(16, 8)), "a.jpg",
         "a JPEG Huffman table is malformed"},
        {"a JPEG scan with undefined Huffman tables", withUndefinedHuffmanTables(jpeg(16, 8)), "a.jpg",
         "a JPEG scan uses a Huffman table that is not defined"},
        {"JPEG sampling factors 2 and 3", withUnevenSampling(jpeg(16, 8)), "a.jpg",
         "a JPEG component's sampling factors do not divide the largest ones"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageDecodeResult r = DecodeImage(c.bytes, c.name);
        if (c.error == nullptr) {
            ASSERT_TRUE(r.success) << r.error;
            EXPECT_EQ(r.texture->name(), c.textureName);
        } else {
            EXPECT_FALSE(r.success);
            EXPECT_EQ(r.texture, nullptr);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
    // Rows come out bottom-up.
    ImageDecodeResult r = DecodeImage(png(3, 2), "tail.png");
    ASSERT_TRUE(r.success);
    const std::vector<uint8_t> top = pattern(3, 2);
    EXPECT_EQ(0, std::memcmp(r.texture->pixels().data() + 3 * 4, top.data(), 3 * 4));
}

TEST(ImageDecodeTest, PicturesOverTheSizeCapsAreRefusedBeforeDecoding) {
    struct Case {
        const char* label;
        Bytes bytes;
        int maxWidth, maxHeight;
        uint64_t maxPixels;
        const char* error;  // nullptr: decodes
    };
    const ResourceLimits d;
    const Case cases[] = {
        {"a header claiming 19536 x 17748", withStatedSize(png(2, 2), 19536, 17748), d.maxPictureWidth,
         d.maxPictureHeight, d.maxPicturePixels,
         "the picture is 19536 x 17748 pixels, over the limit of 8192 x 8192 and 16777216 pixels"},
        {"8192 x 8192 is within each side but not the pixel count", withStatedSize(png(2, 2), 8192, 8192),
         d.maxPictureWidth, d.maxPictureHeight, d.maxPicturePixels, "the picture is 8192 x 8192 pixels"},
        {"too wide", png(8, 2), 7, 100, 1000, "the picture is 8 x 2 pixels"},
        {"too high", jpeg(8, 16), 100, 15, 1000, "the picture is 8 x 16 pixels"},
        {"too many pixels", png(4, 4), 100, 100, 15, "the picture is 4 x 4 pixels"},
        {"every cap met exactly", png(4, 4), 4, 4, 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedResourceLimits limits([&](ResourceLimits& l) {
            l.maxPictureWidth = c.maxWidth;
            l.maxPictureHeight = c.maxHeight;
            l.maxPicturePixels = c.maxPixels;
        });
        ImageDecodeResult r = DecodeImage(c.bytes, "picture");
        if (c.error == nullptr) {
            EXPECT_TRUE(r.success) << r.error;
        } else {
            EXPECT_FALSE(r.success);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

TEST(ImageDecodeTest, APngWhoseDataInflatesFarPastItsSizeIsRefused) {
    // The data of 2048 x 2048 black pixels (16 MiB inflated, a few KiB compressed) under a header
    // that says 1 x 1: the decoder would inflate it all before noticing.
    Bytes black;
    const std::vector<uint8_t> zeros(size_t{2048} * 2048 * 4, 0);
    ASSERT_TRUE(stbi_write_png_to_func(append, &black, 2048, 2048, 4, zeros.data(), 2048 * 4));
    ASSERT_LT(black.size(), size_t{1} << 20);
    ImageDecodeResult r = DecodeImage(withStatedSize(black, 1, 1), "tiny.png");
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.error.find("the picture's data needs more memory than a 1 x 1 picture"), std::string::npos) << r.error;
    // The decoder is usable as before afterwards.
    EXPECT_TRUE(DecodeImage(png(2, 2), "small.png").success);
}

class ImageResourceTest : public scene_test::SceneFixture {
protected:
    void WriteBytes(const std::string& relative, const Bytes& bytes) const {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(ImageResourceTest, TexturesFromTheResourcesFolderAreCheckedAgainstTheirFileNames) {
    engine::Debug::SetConsoleEnabled(false);
    WriteBytes("Pics/good.png", png(3, 2));
    WriteBytes("Pics/photo.png", jpeg(8, 8));  // a JPEG under a PNG name
    WriteBytes("Pics/fake.png", fakeTga());
    auto good = engine::Resources::Load<engine::Texture2D>("Pics/good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->name(), "good");
    EXPECT_EQ(good->width(), 3);
    std::string error;
    EXPECT_EQ(engine::Resources::Load<engine::Texture2D>("Pics/photo", &error), nullptr);
    EXPECT_NE(error.find("Pics/photo.png: the name says PNG but the data is JPEG"), std::string::npos) << error;
    EXPECT_EQ(engine::Resources::Load<engine::Texture2D>("Pics/fake", &error), nullptr);
    EXPECT_NE(error.find("Pics/fake.png: the data is not a PNG or JPEG picture"), std::string::npos) << error;
    engine::Debug::SetConsoleEnabled(true);
}

/// A PNG whose header is whole and whose compressed data is not: only a decode finds it out.
Bytes withDamagedData(Bytes picture) {
    // Signature (8), IHDR (25), then the IDAT chunk's length and type (8): its data starts with the
    // zlib header, which no stream starts with when zeroed.
    EXPECT_EQ(0, std::memcmp(picture.data() + 37, "IDAT", 4));
    picture[41] = picture[42] = 0;
    return picture;
}

// The resources hand out a picture's texture with its size read from the header; its pixels are
// decoded on the first read (a headless run never reads the UI kit's), once, to the same bytes as
// an eager decode. Data that only a decode finds damaged is reported then.
TEST_F(ImageResourceTest, APicturesSizeIsKnownAtLoadAndItsPixelsAreDecodedOnTheFirstRead) {
    WriteBytes("Pics/good.png", png(3, 2));
    WriteBytes("Pics/damaged.png", withDamagedData(png(4, 3)));
    const ImageDecodeResult eager = DecodeImage(png(3, 2), "good.png");
    ASSERT_TRUE(eager.success);
    std::vector<std::string> errors;
    const int listener = engine::Debug::AddListener([&](bool isError, std::string_view message) {
        if (isError) errors.emplace_back(message);
    });
    engine::Debug::SetConsoleEnabled(false);

    std::string error;
    const std::shared_ptr<engine::Texture2D> textures[] = {
        engine::Resources::Load<engine::Texture2D>("Pics/good", &error),
        engine::Resources::Load<engine::Sprite>("Pics/good", &error)->texture()};
    for (const auto& texture : textures) {
        ASSERT_NE(texture, nullptr) << error;
        EXPECT_EQ(texture->width(), 3);
        EXPECT_EQ(texture->height(), 2);
        EXPECT_TRUE(texture->hasPendingPixels());
        EXPECT_EQ(texture->pixels(), eager.texture->pixels());
        EXPECT_FALSE(texture->hasPendingPixels());
        const uint8_t* decoded = texture->pixels().data();
        EXPECT_EQ(texture->GetPixel(0, 1), eager.texture->GetPixel(0, 1));
        EXPECT_EQ(texture->pixels().data(), decoded) << "decoded once";
    }

    auto damaged = engine::Resources::Load<engine::Texture2D>("Pics/damaged", &error);
    ASSERT_NE(damaged, nullptr) << error;
    EXPECT_EQ(damaged->width(), 4);
    EXPECT_EQ(damaged->height(), 3);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(damaged->pixels(), std::vector<uint8_t>(4 * 3 * 4, 255)) << "opaque white, as if it had no pixels";
    EXPECT_FALSE(damaged->pixelError().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("texture 'damaged': " + damaged->pixelError()), std::string::npos) << errors[0];
    damaged->GetPixel(0, 0);
    EXPECT_EQ(errors.size(), 1u) << "reported once";
    // An eager decode refuses the same bytes.
    EXPECT_FALSE(DecodeImage(withDamagedData(png(4, 3)), "damaged.png").success);

    engine::Debug::RemoveListener(listener);
    engine::Debug::SetConsoleEnabled(true);
}

}  // namespace
