/*
 * Checks that channels, sample rate, sample count and length are read correctly from WAV and Ogg
 * Vorbis data, and that bad input is refused with an error naming the problem. WAV input is built
 * byte by byte from a WavFormat, so a test can choose the chunk order, padding and encoding or
 * damage a single field. Ogg input comes from running sox, and those tests are skipped where it is
 * not installed. Valid data goes through both the in-memory reader and the file reader, which must
 * agree. Damaged data goes through memory only, while file errors have a test of their own.
 */
#include "engine/audio/AudioClipInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using engine::AudioClipInfoResult;
using engine::ReadAudioClipInfo;
using engine::ReadAudioClipInfoFromMemory;

// WAV numbers are little-endian, so the low byte goes first: 0xFFFE is written as FE FF. Shifting
// keeps this independent of the machine's byte order.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
// The size field counts the body alone, not the 8-byte header or the pad byte. "INFOx" is stored
// with size 5 but takes 8 + 5 + 1 = 14 bytes, so a reader that trusts the size alone lands one
// byte early.
std::string chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}

// The defaults describe one second of 16-bit stereo PCM, so a test changes only the fields it is
// about.
struct WavFormat {
    // 1 is integer PCM, 3 is floating point and 2 is ADPCM, which the reader must refuse.
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t frames = 44100;
    bool extensible = false;
    bool listBeforeFormat = false;  // an odd-sized LIST chunk first, so the walk must honour padding
    bool dataBeforeFormat = false;
};

// Gives a 16-byte body for the plain form and 40 bytes for the extensible one, where the real
// format tag moves into the extension and 0xFFFE takes its place.
std::string fmtBody(const WavFormat& wav) {
    // Bits are rounded up to whole bytes per sample: 6 channels of 24 bits make 18 bytes per
    // frame.
    const uint16_t blockAlign = static_cast<uint16_t>(wav.channels * ((wav.bits + 7) / 8));
    std::string fmt;
    put16(fmt, wav.extensible ? 0xFFFE : wav.formatTag);
    put16(fmt, wav.channels);
    put32(fmt, wav.rate);
    put32(fmt, wav.rate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, wav.bits);
    if (wav.extensible) {
        // The size of what follows in the extension: 2 bytes of valid bits, 4 of channel mask, and
        // a 16-byte sub-format made of the 2-byte tag and 14 fixed bytes.
        put16(fmt, 22);
        put16(fmt, wav.bits);
        put32(fmt, 0);  // channel mask
        put16(fmt, wav.formatTag);
        // The length is given explicitly because the literal starts with a zero byte and would
        // otherwise end there.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return fmt;
}

// The whole file is itself a RIFF chunk whose body starts with the form name, so its size field
// comes from the same helper.
std::string makeWav(const WavFormat& wav) {
    const uint32_t blockAlign = wav.channels * ((wav.bits + 7) / 8);
    std::string body = "WAVE";
    if (wav.listBeforeFormat) body += chunk("LIST", "INFOx");
    const std::string fmt = chunk("fmt ", fmtBody(wav));
    const std::string data = chunk("data", std::string(wav.frames * blockAlign, '\x11'));
    body += wav.dataBeforeFormat ? data + fmt : fmt + data;
    // A chunk after the sound data means the reader cannot take everything up to the end of the
    // file as samples.
    body += chunk("cue ", std::string(4, '\0'));
    return chunk("RIFF", body);
}

// Each call overwrites the same file. The stream is a temporary that closes at the end of its
// statement, so all bytes are written before the reader opens the path.
AudioClipInfoResult readThroughFile(const std::string& bytes, const testing_support::TempDir& dir) {
    const std::string path = dir.file("clip.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    return ReadAudioClipInfo(path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

TEST(AudioClipInfoTest, ReadsWavHeadersThroughMemoryAndFile) {
    struct Case {
        const char* name;
        WavFormat wav;
        int channels;
        int frequency;
        uint64_t samples;
        double length;
    };
    WavFormat pcm16;
    pcm16.listBeforeFormat = true;
    WavFormat pcm8;
    // One channel of 8 bits makes the data 4001 bytes long, and the cue chunk follows its pad
    // byte.
    pcm8.channels = 1, pcm8.rate = 8000, pcm8.bits = 8, pcm8.frames = 4001;  // odd data size: padded
    WavFormat float32;
    float32.formatTag = 3, float32.channels = 1, float32.rate = 48000, float32.bits = 32, float32.frames = 24000;
    WavFormat extensible24;
    extensible24.extensible = true, extensible24.channels = 6, extensible24.rate = 96000;
    extensible24.bits = 24, extensible24.frames = 9600, extensible24.listBeforeFormat = true;
    WavFormat dataFirst;
    dataFirst.dataBeforeFormat = true, dataFirst.rate = 22050, dataFirst.frames = 11025;
    const Case cases[] = {
        {"pcm16 stereo after LIST", pcm16, 2, 44100, 44100, 1.0},
        {"pcm8 mono, odd size", pcm8, 1, 8000, 4001, 4001.0 / 8000},
        {"float32 mono", float32, 1, 48000, 24000, 0.5},
        {"extensible 24-bit 5.1", extensible24, 6, 96000, 9600, 0.1},
        {"data chunk before fmt", dataFirst, 2, 22050, 11025, 0.5},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = makeWav(c.wav);
        // The same bytes are read both ways and held to the same expectations.
        for (const AudioClipInfoResult& r : {ReadAudioClipInfoFromMemory(bytes), readThroughFile(bytes, dir)}) {
            ASSERT_TRUE(r.success) << r.error;
            EXPECT_EQ(r.info.channels, c.channels);
            EXPECT_EQ(r.info.frequency, c.frequency);
            EXPECT_EQ(r.info.samples, c.samples);
            EXPECT_DOUBLE_EQ(r.info.length, c.length);
        }
    }
}

TEST(AudioClipInfoTest, RejectsBadWavAndNonAudioDataNamingTheProblem) {
    const std::string good = makeWav(WavFormat{});
    WavFormat adpcm;
    adpcm.formatTag = 2;
    std::string noData = "WAVE" + chunk("fmt ", fmtBody(WavFormat{}));
    std::string noFormat = "WAVE" + chunk("data", std::string(400, '\0'));
    std::string badAlign = good;
    // The RIFF header with its form takes 12 bytes and the fmt chunk header 8. Block align follows
    // the tag, channels, rate and byte rate: 2 + 2 + 4 + 4 = 12.
    badAlign[12 + 8 + 12] = 3;  // block align of 16-bit stereo must be 4
    std::string avi = good;
    avi.replace(8, 4, "AVI ");

    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    // The cuts are placed with care. Dropping 5000 bytes removes the 12-byte cue chunk and reaches
    // into the data, while keeping 20 bytes ends right after the fmt chunk's header, before its
    // body.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"three bytes", "RIF", "only 3 bytes"},
        {"text", "hello, this is not a sound", "not an audio file"},
        {"json", "{\"clip\": 1}", "not an audio file"},
        {"riff of another form", avi, "form 'AVI '"},
        {"big-endian riff", "RIFX" + good.substr(4), "unsupported WAV variant 'RIFX'"},
        {"data cut short", good.substr(0, good.size() - 5000), "truncated WAV file: the data chunk declares"},
        {"cut inside the header", good.substr(0, 20), "truncated WAV file: the fmt chunk is cut off"},
        {"no data chunk", chunk("RIFF", noData), "no data chunk"},
        {"no fmt chunk", chunk("RIFF", noFormat), "no fmt chunk"},
        {"compressed encoding", makeWav(adpcm), "unsupported WAV encoding 0x0002"},
        {"inconsistent block size", badAlign, "block size 3 does not match 2 channels of 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClipInfoResult r = ReadAudioClipInfoFromMemory(c.bytes);
        EXPECT_FALSE(r.success);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    }
}

TEST(AudioClipInfoTest, FileErrorsNameTheFile) {
    testing_support::TempDir dir;
    const std::string missing = dir.file("missing.ogg");
    AudioClipInfoResult r = ReadAudioClipInfo(missing);
    EXPECT_FALSE(r.success);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.error.rfind(missing + ": cannot open", 0), 0u) << r.error;

    // A folder is passed as the file; only the path at the front of the message is checked.
    r = ReadAudioClipInfo(dir.str());
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error.rfind(dir.str() + ": ", 0), 0u) << r.error;

    const std::string text = dir.file("notes.txt");
    std::ofstream(text) << "not audio";
    r = ReadAudioClipInfo(text);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error, text + ": not an audio file: expected Ogg Vorbis or WAV data");
}

// Files written by sox (libvorbis for Ogg): a short stereo clip whose final page is near its
// identification header, and a 30 s mono clip far larger than the tail the reader looks at.
class SoxClipTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running.
    void SetUp() override {
        if (!haveSox()) GTEST_SKIP() << "sox is not installed (scripts/install-deps installs it)";
    }
    /// Writes `name` in the temporary folder: `format` options for the output, `synth` arguments.
    std::string make(const std::string& name, const std::string& format, const std::string& synth) {
        const std::string path = dir_.file(name);
        // -R makes the generated noise repeatable from run to run, and -n means there is no input
        // file. A failure is recorded here without stopping the test, and the message shows the
        // command.
        const std::string command = "sox -R -n " + format + " '" + path + "' synth " + synth + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    testing_support::TempDir dir_;
};

TEST_F(SoxClipTest, ReadsLengthsOfOggAndWav) {
    struct Case {
        const char* file;
        const char* format;
        const char* synth;
        int channels;
        int frequency;
        uint64_t samples;
    };
    // The sample counts are duration times rate: 1.5 * 22050 = 33075 and 30 * 44100 = 1323000.
    // They must be exact for Ogg as well.
    const Case cases[] = {
        {"short.ogg", "-r 22050 -c 2", "1.5 sine 440", 2, 22050, 33075},
        {"long.ogg", "-r 44100 -c 1", "30 pinknoise", 1, 44100, 1323000},
        {"short.wav", "-r 22050 -c 2", "1.5 sine 440", 2, 22050, 33075},  // sox: 32-bit extensible + fact
        {"pcm16.wav", "-r 16000 -c 1 -b 16", "0.25 square 300", 1, 16000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = make(c.file, c.format, c.synth);
        for (const AudioClipInfoResult& r : {ReadAudioClipInfo(path), ReadAudioClipInfoFromMemory(readFile(path))}) {
            ASSERT_TRUE(r.success) << r.error;
            EXPECT_EQ(r.info.channels, c.channels);
            EXPECT_EQ(r.info.frequency, c.frequency);
            EXPECT_EQ(r.info.samples, c.samples);
            EXPECT_DOUBLE_EQ(r.info.length, static_cast<double>(c.samples) / c.frequency);
        }
    }
}

TEST_F(SoxClipTest, RejectsTruncatedAndDamagedOgg) {
    const std::string good = readFile(make("clip.ogg", "-r 44100 -c 2", "3 pinknoise"));
    ASSERT_TRUE(ReadAudioClipInfoFromMemory(good).success);
    // Every Ogg page begins with "OggS", so the last match is taken as the start of the final
    // page. It must not be at 0, or the cut at the last page would leave no data at all.
    const size_t lastPage = good.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    ASSERT_GT(lastPage, 0u);

    std::string flipped = good;
    // The page header takes 27 bytes and its segment table 1, so this is byte 12 of the Vorbis
    // header, the lowest byte of the sample rate. The rate becomes 44101 instead of 44100, which
    // still looks plausible, so only the checksum reveals the damage.
    flipped[40] ^= 0x01;  // inside the identification header of the first page

    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    // The cut at the last page leaves only whole pages, so nothing but the absent end-of-stream
    // mark gives it away. The 20-byte cut is shorter than a page header.
    const Case cases[] = {
        {"cut in the middle", good.substr(0, good.size() / 2), "truncated Ogg file: the last page is cut off"},
        {"cut one byte short", good.substr(0, good.size() - 1), "truncated Ogg file: the last page is cut off"},
        {"cut at the last page", good.substr(0, lastPage), "without its end-of-stream page"},
        {"cut inside the first page", good.substr(0, 20), "the first page is cut off"},
        {"junk after the end", good + "trailing junk", "bytes after the last complete page"},
        {"damaged first page", flipped, "first page fails its checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClipInfoResult r = ReadAudioClipInfoFromMemory(c.bytes);
        EXPECT_FALSE(r.success);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    }
}

}  // namespace
