// Pictures decode through SDL_image into textures with their rows bottom-up, from files and
// from bytes, PNG and JPEG; frames written as PNG read back unchanged, and a file's extension picks
// the format it is written in. Only PNG and JPEG are decoded, as the format the name and the bytes
// agree on, within the size caps.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/sdl/SdlImage.h"
#include "support/ScopedResourceLimits.h"
#include "support/TempDir.h"

using engine::Color;
using engine::Texture2D;
using platform::SdlImage;

namespace {

// Reads the whole file in binary mode, so no platform translates line ends inside picture data. A
// file that can't be opened gives an empty vector, which the callers' later checks turn into a
// failure.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SdlImageTest, PngRoundTripsThroughFilesAndBytesRowsBottomUp) {
    // 3 x 2, every pixel different, one half transparent; row 0 is the bottom row.
    std::vector<uint8_t> rgba;
    // The largest product is 40 * 5 = 200, so no channel wraps. Pixel 4 becomes (160, 95, 28, 128)
    // and sits at x = 1, y = 1, in the upper row.
    for (int i = 0; i < 6; ++i)
        rgba.insert(rgba.end(), {uint8_t(40 * i), uint8_t(255 - 40 * i), uint8_t(i * 7), uint8_t(i == 4 ? 128 : 255)});
    auto picture = Texture2D::FromPixels(3, 2, rgba, "picture");
    testing_support::TempDir dir;
    // The file's stem differs from the texture's own name, "picture", so the name check below
    // shows that a loaded texture is named after its file.
    const std::string path = dir.file("tail_cat.png");
    ASSERT_TRUE(SdlImage::WritePng(*picture, path).success);

    engine::ImageDecodeResult fromFile = SdlImage::LoadFile(path);
    ASSERT_TRUE(fromFile.success) << fromFile.error;
    EXPECT_EQ(fromFile.texture->name(), "tail_cat");
    EXPECT_EQ(fromFile.texture->width(), 3);
    // Comparing whole buffers catches a flip made on one side only, swapped channels and alpha
    // multiplied into the colour. That row 0 really is the bottom is pinned by the next test,
    // whose picture SDL draws.
    EXPECT_EQ(fromFile.texture->pixels(), rgba);

    const std::vector<uint8_t> bytes = ReadFile(path);
    // A name with no extension makes no claim about the format, so the bytes alone decide it.
    engine::ImageDecodeResult fromBytes = SdlImage::LoadBytes(bytes, "bundled");
    ASSERT_TRUE(fromBytes.success) << fromBytes.error;
    EXPECT_EQ(fromBytes.texture->pixels(), rgba);

    // A texture made from a source path starts without pixels; Decode fills that same object in
    // place.
    auto reference = Texture2D::FromSourcePath(path);
    EXPECT_FALSE(reference->isDecoded());
    ASSERT_TRUE(SdlImage::Decode(*reference));
    EXPECT_EQ(reference->pixels(), rgba);
    auto sprite = SdlImage::LoadSprite(path);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->rect().width, 3);
}

TEST(SdlImageTest, JpegDecodesAndBadDataIsAnError) {
    // A JPEG made by SDL_image: red at the top, blue at the bottom.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    // SDL counts y downwards, so the red rectangle at surface rows 0 to 7 must come back as
    // texture rows 8 to 15.
    SDL_Rect top{0, 0, 16, 8}, bottom{0, 8, 16, 8};
    SDL_FillRect(s, &top, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    testing_support::TempDir dir;
    const std::string path = dir.file("photo.jpg");
    ASSERT_EQ(IMG_SaveJPG(s, path.c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    engine::ImageDecodeResult jpeg = SdlImage::LoadBytes(ReadFile(path), "photo");
    ASSERT_TRUE(jpeg.success) << jpeg.error;
    // Both samples lie well away from the colour edge at y = 8, and the thresholds are loose,
    // because JPEG is lossy and blurs colours near an edge.
    const Color low = jpeg.texture->GetPixel(8, 2), high = jpeg.texture->GetPixel(8, 13);
    EXPECT_GT(low.b, 0.8f);
    EXPECT_LT(low.r, 0.2f);
    EXPECT_GT(high.r, 0.8f);
    EXPECT_LT(high.b, 0.2f);

    const std::vector<uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    EXPECT_FALSE(SdlImage::LoadBytes(junk).success);
    engine::ImageDecodeResult missing = SdlImage::LoadFile(dir.file("missing.png"));
    EXPECT_FALSE(missing.success);
    // The error has to name the file, so that a failed load can be traced to its asset.
    EXPECT_NE(missing.error.find("missing.png"), std::string::npos);
    auto reference = Texture2D::FromSourcePath(dir.file("missing.png"));
    std::string error;
    EXPECT_FALSE(SdlImage::Decode(*reference, &error));
    EXPECT_FALSE(error.empty());
    // A failed Decode leaves the texture undecoded and reports the reason through the optional
    // error pointer.
    EXPECT_FALSE(reference->isDecoded());
}

TEST(SdlImageTest, AFrameIsWrittenInTheFormatItsNameAsksForAndOtherNamesAreRefused) {
    // 16 x 16: bottom half blue, top half red (rows bottom-up).
    auto picture = std::make_shared<Texture2D>(16, 16, "frame");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture->SetPixel(x, y, y < 8 ? Color{0, 0, 1} : Color{1, 0, 0});
    testing_support::TempDir dir;
    const std::vector<uint8_t> pngMagic{0x89, 'P', 'N', 'G'}, jpegMagic{0xFF, 0xD8, 0xFF};
    // The table covers upper-case extensions, a name with two extensions, where the last one
    // counts, and a bare "png", which has no dot and so no extension.
    struct Case {
        const char* name;
        SdlImage::FileFormat format;
    } cases[] = {{"shot.png", SdlImage::FileFormat::Png},  {"shot.PNG", SdlImage::FileFormat::Png},
                 {"shot.jpg", SdlImage::FileFormat::Jpeg}, {"shot.jpeg", SdlImage::FileFormat::Jpeg},
                 {"shot.JPG", SdlImage::FileFormat::Jpeg}, {"shot.bmp", SdlImage::FileFormat::Unknown},
                 {"shot", SdlImage::FileFormat::Unknown},  {"shot.png.txt", SdlImage::FileFormat::Unknown},
                 {"png", SdlImage::FileFormat::Unknown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        EXPECT_EQ(SdlImage::FormatOf(path), c.format);
        platform::ImageWriteResult written = SdlImage::WriteFile(*picture, path);
        if (c.format == SdlImage::FileFormat::Unknown) {
            EXPECT_FALSE(written.success);
            EXPECT_NE(written.error.find(".png or .jpg"), std::string::npos) << written.error;
            // An unknown extension must be refused before anything is created on disk, so no empty
            // or partial file is left behind.
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        ASSERT_TRUE(written.success) << written.error;
        const std::vector<uint8_t> bytes = ReadFile(path);
        const std::vector<uint8_t>& magic = c.format == SdlImage::FileFormat::Png ? pngMagic : jpegMagic;
        // The three-iterator std::equal below reads as many bytes as the magic holds, so a shorter
        // file has to stop the test here.
        ASSERT_GE(bytes.size(), magic.size());
        EXPECT_TRUE(std::equal(magic.begin(), magic.end(), bytes.begin())) << "the file's bytes are its format's";
        engine::ImageDecodeResult back = SdlImage::LoadBytes(bytes, "back");
        ASSERT_TRUE(back.success) << back.error;
        EXPECT_EQ(back.texture->width(), 16);
        EXPECT_EQ(back.texture->height(), 16);
        // The same loose samples serve both formats: PNG would match exactly, JPEG only nearly.
        // They also show that the writer turns the bottom-up rows over.
        const Color low = back.texture->GetPixel(8, 2), high = back.texture->GetPixel(8, 13);
        EXPECT_GT(low.b, 0.8f);
        EXPECT_LT(low.r, 0.2f);
        EXPECT_GT(high.r, 0.8f);
        EXPECT_LT(high.b, 0.2f);
    }
}

// Makes a 16 x 8 JPEG through a file in the caller's directory and returns its bytes. The colours
// don't matter to the callers, only the format and the size. A second call with the same directory
// overwrites made.jpg.
std::vector<uint8_t> jpegBytes(const testing_support::TempDir& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a vector.
    EXPECT_NE(s, nullptr);
    const std::string path = dir.file("made.jpg");
    EXPECT_EQ(IMG_SaveJPG(s, path.c_str(), 90), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    return ReadFile(path);
}

/// 31 bytes with a TGA header claiming 19536 x 17748 pixels (TGA has no signature to check).
std::vector<uint8_t> fakeTga() {
    std::vector<uint8_t> b(31, 0);
    b[2] = 2;
    // Sizes are stored low byte first: 19536 becomes 80 and 76, since 76 * 256 + 80 = 19536. At 24
    // bits a pixel the claimed picture would need about 1 GB, so it has to be refused before its
    // size is believed.
    b[12] = 19536 & 0xFF, b[13] = 19536 >> 8;
    b[14] = 17748 & 0xFF, b[15] = 17748 >> 8;
    b[16] = 24;
    return b;
}

TEST(SdlImageTest, OnlyWhatTheNameAndTheBytesAgreeOnIsDecoded) {
    testing_support::TempDir dir;
    const std::vector<uint8_t> jpeg = jpegBytes(dir);
    auto picture = Texture2D::FromPixels(2, 2, std::vector<uint8_t>(16, 200), "p");
    ASSERT_TRUE(SdlImage::WritePng(*picture, dir.file("made.png")).success);
    const std::vector<uint8_t> png = ReadFile(dir.file("made.png"));

    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* error;  // nullptr: decodes
    };
    // The first two rows agree and decode. The next two are valid pictures under the other
    // format's name. The last two fail on their bytes whatever the name says, so even a truthful
    // .tga is refused.
    const Case cases[] = {
        {"photo.jpg", jpeg, nullptr},
        {"icon.png", png, nullptr},
        {"photo.png", jpeg, "the name says PNG but the data is JPEG"},
        {"icon.jpeg", png, "the name says JPEG but the data is PNG"},
        {"huge.png", fakeTga(), "the data is not a PNG or JPEG picture"},
        {"huge.tga", fakeTga(), "the data is not a PNG or JPEG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFile opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        engine::ImageDecodeResult fromFile = SdlImage::LoadFile(path);
        // Here the name carries an extension, so bytes in memory are held to the same agreement as
        // a file on disk.
        engine::ImageDecodeResult fromBytes = SdlImage::LoadBytes(c.bytes, c.file);
        if (c.error == nullptr) {
            ASSERT_TRUE(fromFile.success) << fromFile.error;
            ASSERT_TRUE(fromBytes.success) << fromBytes.error;
            EXPECT_EQ(fromFile.texture->name(), std::filesystem::path(c.file).stem().string());
            EXPECT_EQ(fromBytes.texture->name(), std::filesystem::path(c.file).stem().string());
            EXPECT_EQ(fromFile.texture->pixels(), fromBytes.texture->pixels());
        } else {
            EXPECT_FALSE(fromFile.success);
            // LoadFile puts the path before the reason, while LoadBytes gives the reason alone;
            // both texts are matched exactly.
            EXPECT_EQ(fromFile.error, path + ": " + c.error);
            EXPECT_FALSE(fromBytes.success);
            EXPECT_EQ(fromBytes.error, c.error);
        }
    }
    // A texture that names its file is filled only under the same rules.
    auto reference = Texture2D::FromSourcePath(dir.file("photo.png"));
    std::string error;
    EXPECT_FALSE(SdlImage::Decode(*reference, &error));
    EXPECT_NE(error.find("the name says PNG but the data is JPEG"), std::string::npos) << error;
}

TEST(SdlImageTest, PicturesOverTheSizeCapsAreRefused) {
    testing_support::TempDir dir;
    const std::vector<uint8_t> jpeg = jpegBytes(dir);  // 16 x 8
    {
        // The cap is one pixel below the picture's width of 16. The inner block ends this limit
        // before the next one is set; otherwise the width would still refuse the picture in the
        // last check.
        testing_support::ScopedResourceLimits limits([](engine::ResourceLimits& l) { l.maxPictureWidth = 15; });
        engine::ImageDecodeResult r = SdlImage::LoadBytes(jpeg, "wide.jpg");
        EXPECT_FALSE(r.success);
        EXPECT_NE(r.error.find("the picture is 16 x 8 pixels, over the limit"), std::string::npos) << r.error;
    }
    testing_support::ScopedResourceLimits limits([](engine::ResourceLimits& l) { l.maxPicturePixels = 128; });
    // 16 * 8 is exactly 128 pixels, so the cap is inclusive: a picture at the limit still decodes.
    EXPECT_TRUE(SdlImage::LoadBytes(jpeg, "wide.jpg").success);
}

}  // namespace
