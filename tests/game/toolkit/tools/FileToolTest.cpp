/*
 * Exercises the file helpers in two ways. Path, encoding, folder and picture calls run directly,
 * mostly on temporary directories, and are judged by their return values and the files they leave.
 * The coroutine loaders and downloads run on a host component and need frames to advance, so their
 * tests share a fixture with a directory, an HTTP server and a log capture, and wait until a
 * callback, a log line or a file shows the outcome. PNG and WAV samples are built in memory, so no
 * asset files are needed.
 */
#include "game/toolkit/tools/FileTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using game::FileTool;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using toolkit_test::Exists;
using toolkit_test::LogCapture;
using toolkit_test::Pattern;
using toolkit_test::ReadFile;
using toolkit_test::WriteFile;
using Encoding = FileTool::Encoding;
using namespace std::chrono_literals;

// Works on raw bytes, so a character outside ASCII yields several elements.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A 3 x 2 PNG, top row red, green, blue; bottom row white, black, transparent.
std::string tinyPng() {
    // Four bytes a pixel in the order red, green, blue, alpha, with the top row first.
    const uint8_t pixels[] = {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                              255, 255, 255, 255, 0, 0,   0, 255, 0, 0, 0,   0};
    std::string png;
    // The writer hands its output to the callback, possibly in several pieces, so the callback
    // appends to the string passed as context. The last argument is the row stride: 3 pixels of 4
    // bytes make 12.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &png, 3, 2, 4, pixels, 3 * 4);
    return png;
}

// A mono 16-bit WAV of `samples` frames at 8000 Hz.
std::string tinyWav(uint32_t samples) {
    // WAV numbers are little-endian, so the bytes are split by shifting and do not depend on the
    // machine: 8000 is 0x1F40 and becomes 40 1F 00 00.
    auto u32 = [](uint32_t v) {
        return std::string{char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 255), char(v >> 8)}; };
    // One channel of two bytes a sample: 4000 samples make 8000 bytes, which last half a second at
    // 16000 bytes per second.
    uint32_t data = samples * 2;
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header give the 36 added to the data. The format fields are PCM, one channel,
    // sample rate, bytes per second, bytes per frame and bits per sample.
    return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(data) + std::string(data, '\0');
}

// Gives the coroutines a component to run on.
class Host : public engine::MonoBehaviour {};

class FileToolTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = engine::GameObject::Create("host")->AddComponent<Host>();
    }
    void TearDown() override {
        // Requests are ended before the server and the directory go away, which happens when the
        // fixture's members are destroyed after TearDown.
        engine::WebRequestSystem::Shutdown();
        EngineTest::TearDown();
    }
    static bool frames(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return toolkit_test::RunUntil(done, limit, true);
    }

    TempDir dir;
    TestHttpServer server;
    LogCapture log;
    Host* host = nullptr;
};

// --- names ----------------------------------------------------------------------------------------

TEST(FileToolNames, SplitPathsAndExtensions) {
    struct Case {
        std::string path, withoutExt, ext, fileName, afterSlash, upper;
    };
    // In each row withoutExt + ext gives the path again. Only a dot after the last slash starts an
    // extension, so "dir.v2/file" has none, and the last such dot wins, so "icon.tar.gz" splits
    // before ".gz". A lone trailing dot is an extension by itself. The upper path drops the slash,
    // and it is empty when the path has none.
    const Case cases[] = {
        {"a/b/icon.png", "a/b/icon", ".png", "icon.png", "icon.png", "a/b"},
        {"icon.tar.gz", "icon.tar", ".gz", "icon.tar.gz", "icon.tar.gz", ""},
        {"README", "README", "", "README", "README", ""},
        {"dir.v2/file", "dir.v2/file", "", "file", "file", "dir.v2"},
        {"/abs/x.", "/abs/x", ".", "x.", "x.", "/abs"},
        {"folder/", "folder/", "", "", "", "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileTool::RemoveExpandName(c.path), c.withoutExt);
        EXPECT_EQ(FileTool::GetExpandName(c.path), c.ext);
        EXPECT_EQ(FileTool::GetFileNameByPath(c.path), c.fileName);
        EXPECT_EQ(FileTool::GetFileNameByString(c.path), c.afterSlash);
        EXPECT_EQ(FileTool::GetUpperPath(c.path), c.upper);
    }
}

TEST(FileToolNames, ExpandFilter) {
    using List = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        // No list at all lets every name through, while an empty list passes just the names
        // without an extension. Entries are written without the dot and match the last extension
        // with case respected, so "a.PNG" and "a.png.bak" both fail against "png".
        List list;
        bool pass;
    };
    const Case cases[] = {
        {"a.png", std::nullopt, true},
        {"noext", std::nullopt, true},
        {"noext", List{std::vector<std::string>{}}, true},
        {"a.png", List{std::vector<std::string>{}}, false},
        {"a.png", List{{"jpg", "png"}}, true},
        {"a.PNG", List{{"png"}}, false},
        {"apng", List{{"png"}}, false},
        {"a.png.bak", List{{"png"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTool::ExpandFilter(c.name, c.list), c.pass) << c.name;
}

// --- encodings ------------------------------------------------------------------------------------

TEST(FileToolEncoding, IsUTF8BytesAcceptsOneToSixByteCharacters) {
    LogCapture log;
    struct Case {
        std::vector<uint8_t> data;
        bool utf8;
        // Data that stops inside a character is logged as well as refused; a wrong byte is refused
        // silently. 0xE4 opens a three-byte character, so 41 E4 B8 ends one byte short, whereas C3
        // 41 has a wrong byte where the continuation should be.
        bool logsTruncation;
    };
    const Case cases[] = {
        {{}, true, false},
        {bytesOf("plain ascii"), true, false},
        {bytesOf("中文 é 😀"), true, false},
        {{0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}, true, false},  // an old six-byte form
        {{0x80}, false, false},                               // a continuation byte first
        {{0xFE, 0x80}, false, false},                         // no seven-byte characters
        {{0xC3, 0x41}, false, false},                         // a lead byte without its continuation
        {{0x41, 0xE4, 0xB8}, false, true},                    // ends inside a character
    };
    for (const Case& c : cases) {
        // Each case must see only its own log lines.
        log.Clear();
        EXPECT_EQ(FileTool::IsUTF8Bytes(c.data), c.utf8);
        EXPECT_EQ(log.Has("非预期的byte格式", true), c.logsTruncation);
    }
}

TEST(FileToolEncoding, DetectsAndConvertsEncodings) {
    TempDir dir;
    struct Case {
        std::string bytes;
        Encoding detected;
    };
    // The UTF-16 samples are built with an explicit length because they contain a zero byte, which
    // would end a plain literal. Text without a byte order mark counts as UTF-8 if its bytes are
    // valid, an empty file included. The E9 in the Latin-1 sample opens a character that never
    // finishes, so the file falls back to Default.
    const Case cases[] = {
        {"hello 世界", Encoding::UTF8},
        {"\xEF\xBB\xBFwith bom", Encoding::UTF8},
        {std::string("\xFE\xFF\x00\x41", 4), Encoding::BigEndianUnicode},
        {std::string("\xFF\xFE\x41\x00", 4), Encoding::Unicode},
        {std::string("\xFF\xFE\x42\x00", 4), Encoding::Default},  // little-endian is only recognised by a leading "A"
        {"caf\xE9", Encoding::Default},
        {"", Encoding::UTF8},
    };
    for (const Case& c : cases) {
        WriteFile(dir.file("t"), c.bytes);
        EXPECT_EQ(FileTool::GetEncodingType(dir.file("t")), c.detected) << c.bytes;
    }

    // UTF-8 -> UTF-16 (both orders) -> UTF-8 keeps the text; Latin-1 text reads byte by byte.
    const std::string text = "A line: 中文, é, 😀";
    WriteFile(dir.file("src"), text);
    ASSERT_TRUE(FileTool::ConvertFileEncoding(dir.file("src"), dir.file("le"), Encoding::Unicode));
    // FF FE is the byte order mark, 41 00 is "A" with its low byte first.
    EXPECT_EQ(ReadFile(dir.file("le")).substr(0, 4), std::string("\xFF\xFE\x41\x00", 4));
    ASSERT_TRUE(FileTool::ConvertFileEncoding(dir.file("le"), dir.file("be"), Encoding::BigEndianUnicode));
    EXPECT_EQ(FileTool::GetEncodingType(dir.file("be")), Encoding::BigEndianUnicode);
    ASSERT_TRUE(FileTool::ConvertFileEncoding(dir.file("be"), "", Encoding::UTF8));  // in place
    // Equality with the source text also shows that the UTF-8 output carries no byte order mark.
    EXPECT_EQ(ReadFile(dir.file("be")), text);

    WriteFile(dir.file("latin"), "caf\xE9");
    ASSERT_TRUE(FileTool::ConvertFileEncoding(dir.file("latin"), "", Encoding::UTF8));
    // The single byte E9 has become the two-byte UTF-8 form of the letter.
    EXPECT_EQ(ReadFile(dir.file("latin")), "café");
    EXPECT_FALSE(FileTool::ConvertFileEncoding(dir.file("missing"), "", Encoding::UTF8));
}

// --- folders and files ----------------------------------------------------------------------------

TEST(FileToolFolders, CopiesAndDeletesTrees) {
    TempDir dir;
    const std::string src = dir.file("src");
    WriteFile(src + "/a.txt", "a");
    WriteFile(src + "/sub/b.txt", "b");
    WriteFile(src + "/sub/deeper/c.txt", "c");

    // CopyFolder copies the files at every level.
    ASSERT_TRUE(FileTool::CopyFolder(src, dir.file("folder")));
    EXPECT_EQ(ReadFile(dir.file("folder/a.txt")), "a");
    EXPECT_EQ(ReadFile(dir.file("folder/sub/b.txt")), "b");
    EXPECT_EQ(ReadFile(dir.file("folder/sub/deeper/c.txt")), "c");

    // CopyFiles: the target name is the target path + the source path after the source prefix.
    fs::create_directories(dir.file("flat"));
    // With this rule src/a.txt becomes flat/a.txt. Sub folders are left out, unlike with
    // CopyFolder.
    ASSERT_TRUE(FileTool::CopyFiles(src, dir.file("flat")));
    EXPECT_EQ(ReadFile(dir.file("flat/a.txt")), "a");
    EXPECT_FALSE(Exists(dir.file("flat/sub")));

    // CopyDirectory refuses an existing target file; SafeCopyDirectory skips it and copies the rest.
    WriteFile(dir.file("copy/sub/b.txt"), "old");
    // The return value is the sign of the refusal. Which other files were copied before it is left
    // open, so a.txt and c.txt are checked only after the skipping form has run.
    EXPECT_FALSE(FileTool::CopyDirectory(src, dir.file("copy")));
    EXPECT_EQ(ReadFile(dir.file("copy/sub/b.txt")), "old");
    FileTool::SafeCopyDirectory(src, dir.file("copy"));
    EXPECT_EQ(ReadFile(dir.file("copy/sub/b.txt")), "old");
    EXPECT_EQ(ReadFile(dir.file("copy/a.txt")), "a");
    EXPECT_EQ(ReadFile(dir.file("copy/sub/deeper/c.txt")), "c");
    // With no file in the way the same call succeeds, down to the deepest level.
    EXPECT_TRUE(FileTool::CopyDirectory(src, dir.file("fresh")));
    EXPECT_TRUE(FileTool::CompareFiles(src + "/sub/deeper/c.txt", dir.file("fresh/sub/deeper/c.txt")));

    // Deleting empties the folder and keeps it.
    ASSERT_TRUE(FileTool::DeleteDirectory(dir.file("folder")));
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
    FileTool::SafeDeleteDirectory(dir.file("copy"));
    EXPECT_TRUE(fs::is_directory(dir.file("copy")));
    EXPECT_TRUE(fs::is_empty(dir.file("copy")));
    // A folder that does not exist is reported as a failure, not as already empty.
    EXPECT_FALSE(FileTool::DeleteDirectory(dir.file("nowhere")));
}

TEST(FileToolFolders, SingleFileOperations) {
    TempDir dir;
    WriteFile(dir.file("a"), "same");
    WriteFile(dir.file("b"), "same");
    WriteFile(dir.file("c"), "different");
    EXPECT_TRUE(FileTool::CompareFiles(dir.file("a"), dir.file("b")));
    EXPECT_FALSE(FileTool::CompareFiles(dir.file("a"), dir.file("c")));
    // A missing file compares as different.
    EXPECT_FALSE(FileTool::CompareFiles(dir.file("a"), dir.file("missing")));

    EXPECT_TRUE(FileTool::CopyFile(dir.file("c"), dir.file("a")));  // overwrites
    EXPECT_EQ(ReadFile(dir.file("a")), "different");
    // A missing source still returns true, so a caller cannot take the result as proof that the
    // target exists.
    EXPECT_TRUE(FileTool::CopyFile(dir.file("missing"), dir.file("x")));  // nothing to copy
    EXPECT_FALSE(Exists(dir.file("x")));

    EXPECT_TRUE(FileTool::ChangeFileName(dir.file("b"), dir.file("renamed")));
    EXPECT_EQ(ReadFile(dir.file("renamed")), "same");
    // The file was renamed away two lines earlier, so there is no source left.
    EXPECT_FALSE(FileTool::ChangeFileName(dir.file("b"), dir.file("again")));

    // The last segment is taken as a file name: its folders are made, the file is not. CreatPath
    // below makes the last segment a folder too.
    EXPECT_TRUE(FileTool::CreatFilePath(dir.file("deep/er/file.txt")));
    EXPECT_TRUE(fs::is_directory(dir.file("deep/er")));
    EXPECT_FALSE(Exists(dir.file("deep/er/file.txt")));
    EXPECT_TRUE(FileTool::CreatPath(dir.file("made")));
    EXPECT_TRUE(fs::is_directory(dir.file("made")));

    LogCapture log;
    // A missing file yields an empty vector, the same as an empty file would; the log line tells
    // the two apart.
    EXPECT_TRUE(FileTool::GetBytesFromFile(dir.file("missing")).empty());
    EXPECT_TRUE(log.Has("File is not Exists", true));
    EXPECT_EQ(FileTool::GetBytesFromFile(dir.file("c")), bytesOf("different"));
}

TEST(FileToolFolders, WalksFilesBeforeSubFoldersAndSurvivesAFailingHandler) {
    TempDir dir;
    const std::string root = dir.file("r");
    for (const char* name : {"b.png", "a.txt", "z/c.png", "z/y/d.png", "m/e", "m/f.jpg"})
        WriteFile(root + "/" + name, "x");
    LogCapture log;
    std::vector<std::string> visited;
    // Within the root, b.png comes before anything in z, and z/c.png before z/y/d.png. The handler
    // records the path before it throws, so the failing file is listed too, and z/y/d.png after it
    // shows that the walk went on.
    FileTool::RecursionFileExecute(root, std::string("png"), [&](const std::string& file) {
        // Drops the root and the slash after it.
        visited.push_back(file.substr(root.size() + 1));
        if (file.find("c.png") != std::string::npos) throw std::runtime_error("broken");
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"b.png", "z/c.png", "z/y/d.png"}));
    EXPECT_TRUE(log.Has("RecursionFileExecute Error :" + root + "/z/c.png Exception:broken", true)) << log.Dump();

    // Takes the list by value, so the paths can be shortened in place.
    auto relative = [&](std::vector<std::string> files) {
        for (auto& f : files) f = f.substr(root.size() + 1);
        return files;
    };
    // The filter rules are those of ExpandFilter: no list returns all six files, an empty list
    // just the one without an extension. The result follows the walk and not the filter, so a.txt
    // in the root precedes m/f.jpg although "jpg" is named first.
    EXPECT_EQ(relative(FileTool::GetAllFileNamesByPath(root, std::nullopt)).size(), 6u);
    EXPECT_EQ(relative(FileTool::GetAllFileNamesByPath(root, std::vector<std::string>{})),
              (std::vector<std::string>{"m/e"}));
    EXPECT_EQ(relative(FileTool::GetAllFileNamesByPath(root, std::vector<std::string>{"jpg", "txt"})),
              (std::vector<std::string>{"a.txt", "m/f.jpg"}));
}

// --- pictures -------------------------------------------------------------------------------------

TEST(FileToolPictures, GetSprite2dFromFileDecodesTheWholePicture) {
    TempDir dir;
    WriteFile(dir.file("p.png"), tinyPng());
    auto sprite = FileTool::GetSprite2dFromFile(dir.file("p.png"));
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->texture());
    EXPECT_EQ(sprite->texture()->width(), 3);
    EXPECT_EQ(sprite->texture()->height(), 2);
    EXPECT_FLOAT_EQ(sprite->rect().width, 3.0f);
    EXPECT_FLOAT_EQ(sprite->rect().height, 2.0f);
    EXPECT_FLOAT_EQ(sprite->pivot().x, 0.5f);
    EXPECT_FLOAT_EQ(sprite->pivot().y, 0.5f);
    // Textures keep rows bottom-up: the picture's top-left red pixel is at row 1.
    engine::Color topLeft = sprite->texture()->GetPixel(0, 1);
    // Red alone would also fit a white pixel, so green is checked as well.
    EXPECT_FLOAT_EQ(topLeft.r, 1.0f);
    EXPECT_FLOAT_EQ(topLeft.g, 0.0f);
    // Column 2 of row 0 is the bottom right of the picture, the one transparent pixel.
    EXPECT_FLOAT_EQ(sprite->texture()->GetPixel(2, 0).a, 0.0f);

    LogCapture log;
    EXPECT_EQ(FileTool::GetSprite2dFromFile(""), nullptr);
    EXPECT_EQ(FileTool::GetSprite2dFromFile(dir.file("none.png")), nullptr);
    // One line each for the empty path and the missing file. The undecodable file is tried
    // afterwards, so it is not part of this count.
    EXPECT_EQ(log.Count("file is nothing.", true), 2);
    WriteFile(dir.file("junk.png"), "not a picture");
    EXPECT_EQ(FileTool::GetSprite2dFromFile(dir.file("junk.png")), nullptr);
}

TEST_F(FileToolTest, IEGetSprite2dFromUrlLoadsLocalAndRemotePictures) {
    WriteFile(dir.file("icon.png"), tinyPng());
    server.AddFile("/icon.png", tinyPng());
    std::vector<std::shared_ptr<engine::Sprite>> got;
    // Both sources deliver the same picture, so the checks below do not depend on which callback
    // comes first.
    auto collect = [&](std::shared_ptr<engine::Sprite> s) { got.push_back(std::move(s)); };

    host->StartCoroutine(FileTool::IEGetSprite2dFromUrl(dir.file("icon.png"), collect));
    host->StartCoroutine(FileTool::IEGetSprite2dFromUrl(server.url("/icon.png"), collect));
    ASSERT_TRUE(frames([&] { return got.size() == 2; }));
    for (auto& s : got) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->texture()->width(), 3);
        EXPECT_FLOAT_EQ(s->pivot().x, 0.5f);
    }

    // Failures log and never call back.
    int calls = 0;
    auto count = [&](std::shared_ptr<engine::Sprite>) { ++calls; };
    host->StartCoroutine(FileTool::IEGetSprite2dFromUrl("", count));
    host->StartCoroutine(FileTool::IEGetSprite2dFromUrl(dir.file("missing.png"), count));
    host->StartCoroutine(FileTool::IEGetSprite2dFromUrl(server.url("/missing.png"), count));
    // Waits for the line of the remote failure, which needs a reply from the server, and then runs
    // a few more frames so that a stray callback would be counted.
    ASSERT_TRUE(frames([&] { return log.Has("==error message", true); }));
    Frames(5);
    EXPECT_EQ(calls, 0);
    // Each failure has its own message: an empty address, a local file that is missing, and an
    // HTTP error with its status line.
    EXPECT_TRUE(log.Has("URL is nothing.", true));
    EXPECT_TRUE(log.Has("URL is not Exists.", true));
    EXPECT_TRUE(log.Has("==error messageHTTP/1.1 404 Not Found", true)) << log.Dump();
}

TEST_F(FileToolTest, GetAudioClipFromPatchLoadsALocalSound) {
    WriteFile(dir.file("tap.wav"), tinyWav(4000));
    std::shared_ptr<engine::AudioClip> clip;
    host->StartCoroutine(FileTool::GetAudioClipFromPatch(dir.file("tap.wav"), [&](auto c) { clip = c; }));
    ASSERT_TRUE(frames([&] { return clip != nullptr; })) << log.Dump();
    // 4000 samples at 8000 Hz.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    // A local path is turned into a file URL before it is loaded.
    EXPECT_TRUE(log.Has("url: file://" + dir.file("tap.wav")));

    server.AddFile("/noise.mp3", "not a sound the engine reads");
    // Here the callback must not run at all; a sound that cannot be decoded shows up only in the
    // log.
    host->StartCoroutine(FileTool::GetAudioClipFromPatch(server.url("/noise.mp3"), [&](auto) { ADD_FAILURE(); }));
    ASSERT_TRUE(frames([&] { return log.Has("读取音频失败:", true); }));
}

// --- download routines ----------------------------------------------------------------------------

TEST_F(FileToolTest, DownLoadFileWritesOneBlockPerFrame) {
    // The expected fractions fit blocks of 20480 bytes: 20480 / 50000 is 0.41, 40960 / 50000 is
    // 0.82, and the remaining 9040 bytes complete the third block.
    const std::string content = Pattern(50000);
    server.AddFile("/list.xml", content);
    // The promo folder does not exist yet, so the routine has to create it.
    const std::string target = dir.file("promo/list.xml");
    std::vector<std::pair<float, uint64_t>> progress;  // (fraction, frame)
    // An optional keeps "not called yet" apart from a reported failure.
    std::optional<bool> result;
    uint64_t resultFrame = 0;
    host->StartCoroutine(FileTool::DownLoadFile(
        server.url("/list.xml"), target,
        [&](bool ok) {
            result = ok;
            resultFrame = engine::Time::frameCount();
        },
        [&](float p) { progress.emplace_back(p, engine::Time::frameCount()); }));
    ASSERT_TRUE(frames([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_NEAR(progress[0].first, 0.41f, 0.005f);
    EXPECT_NEAR(progress[1].first, 0.82f, 0.005f);
    EXPECT_FLOAT_EQ(progress[2].first, 1.0f);
    // Consecutive frame numbers show that the routine yields between blocks instead of writing
    // them all at once.
    EXPECT_EQ(progress[1].second, progress[0].second + 1);
    EXPECT_EQ(progress[2].second, progress[1].second + 1);
    // The result may come in the same frame as the last block, but not before it.
    EXPECT_GE(resultFrame, progress[2].second);
    EXPECT_EQ(ReadFile(target), content);
}

TEST_F(FileToolTest, DownLoadFileReportsFailuresAndEmptyBodies) {
    const std::string target = dir.file("promo/icon.bytes");
    // An existing file makes it visible whether a failed download touches the target.
    WriteFile(target, "old");
    std::optional<bool> failed;
    host->StartCoroutine(FileTool::DownLoadFile(
        server.url("/missing"), target, [&](bool ok) { failed = ok; }, nullptr));
    ASSERT_TRUE(frames([&] { return failed.has_value(); }));
    EXPECT_FALSE(*failed);
    EXPECT_TRUE(log.Has("down fail:" + server.url("/missing") + "   HTTP/1.1 404", true)) << log.Dump();
    EXPECT_EQ(ReadFile(target), "old");  // nothing written

    server.AddFile("/empty", "");
    std::optional<bool> empty;
    int progressCalls = 0;
    host->StartCoroutine(FileTool::DownLoadFile(
        server.url("/empty"), dir.file("e"), [&](bool ok) { empty = ok; }, [&](float) { ++progressCalls; }));
    ASSERT_TRUE(frames([&] { return empty.has_value(); }));
    // An empty body is a success: there is no block to report, so progress stays silent, yet an
    // empty file is created.
    EXPECT_TRUE(*empty);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_TRUE(Exists(dir.file("e")));
    EXPECT_EQ(ReadFile(dir.file("e")), "");

    // Both callbacks may be missing.
    server.AddFile("/x", "xyz");
    host->StartCoroutine(FileTool::DownLoadFile(server.url("/x"), dir.file("x"), nullptr, nullptr));
    // Without callbacks the file's content is the one sign that the download has finished.
    ASSERT_TRUE(frames([&] { return ReadFile(dir.file("x")) == "xyz"; }));
}

TEST_F(FileToolTest, TheOneCallbackFormReportsTransferProgressThenTheWholeFile) {
    const std::string content = Pattern(60000);
    server.AddFile("/big", content);
    // Six pieces of 10000 bytes, 30 ms apart, stretch the transfer over several frames, so
    // progress can be seen before the end.
    TestHttpServer::Fault drip;
    drip.dripBytes = 10000;
    drip.dripEvery = 30ms;
    server.SetFault("/big", drip);
    std::vector<std::pair<bool, float>> events;
    // The single callback taking both a flag and a fraction selects this overload.
    host->StartCoroutine(FileTool::DownLoadFile(server.url("/big"), dir.file("big"),
                                                [&](bool ok, float p) { events.emplace_back(ok, p); }));
    // A progress of 1 alone does not show that the file is on disk, so the wait asks for its
    // content too.
    ASSERT_TRUE(frames(
        [&] { return !events.empty() && events.back().second == 1.0f && ReadFile(dir.file("big")) == content; }));
    EXPECT_TRUE(log.Has("开始下载"));
    EXPECT_GT(events.size(), 2u);
    for (auto& [ok, p] : events) {
        // The flag is true during the transfer as well, so it means "no failure so far";
        // completion has to be read from the fraction.
        EXPECT_TRUE(ok);
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }

    std::vector<std::pair<bool, float>> failure;
    host->StartCoroutine(FileTool::DownLoadFile(server.url("/nothing"), dir.file("n"),
                                                [&](bool ok, float p) { failure.emplace_back(ok, p); }));
    // The last event is examined because progress events with a true flag may come before the
    // failure. The failure itself is reported as false with fraction 0, and no file is left.
    ASSERT_TRUE(frames([&] { return !failure.empty() && !failure.back().first; }));
    EXPECT_EQ(failure.back().second, 0.0f);
    EXPECT_FALSE(Exists(dir.file("n")));
}

}  // namespace
