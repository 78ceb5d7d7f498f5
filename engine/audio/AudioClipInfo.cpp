/*
 * Finds the channels, sample rate and length of Ogg Vorbis or WAV data without decoding any sound.
 * The public functions wrap a file or a memory block in a ByteSource, and readAny picks the parser
 * from the first four bytes. The Ogg parser takes the format from the first page and the length
 * from the last one; the WAV parser walks the chunk headers and divides the data size by the block
 * size. Damaged or unsupported input comes back as a failure with a message, and file errors also
 * carry the path.
 */
#include "engine/audio/AudioClipInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace engine {
namespace {

// Random access to the bytes of a file or a memory block, so both entry points share one parser and
// a file is read only where the parser looks (an Ogg file's first and last pages, a WAV's chunk heads).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    /// Copies up to `count` bytes from `offset` (fewer at the end of the data). False on a read error.
    virtual bool read(uint64_t offset, size_t count, std::vector<uint8_t>& out) = 0;
};

// Views the caller's bytes without owning them, so it must not outlive them.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, size_t count, std::vector<uint8_t>& out) override {
        if (offset >= bytes_.size()) {
            out.clear();
            return true;
        }
        // The check above keeps the subtraction from wrapping; asking for 12 bytes at offset 95 of
        // 100 yields 5.
        const size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(offset + n));
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
};

// Borrows the open stream, which has to outlive this object. The size is fixed at construction and
// bounds every read.
class FileSource final : public ByteSource {
public:
    FileSource(std::ifstream& stream, uint64_t size) : stream_(stream), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, size_t count, std::vector<uint8_t>& out) override {
        out.clear();
        if (offset >= size_) return true;
        const size_t n = std::min<uint64_t>(count, size_ - offset);
        out.resize(n);
        // A failed earlier read would leave the stream in an error state in which seekg does
        // nothing.
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset));
        stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
        // n is already cut to the known size, so a shorter count is a real read error and not the
        // normal end of the data.
        return stream_.gcount() == static_cast<std::streamsize>(n);
    }

private:
    std::ifstream& stream_;
    uint64_t size_;
};

AudioClipInfoResult failure(std::string error) {
    AudioClipInfoResult result;
    result.error = std::move(error);
    return result;
}

// Divides by frequency, so callers must reject a zero rate first; both parsers do.
AudioClipInfoResult success(int channels, int frequency, uint64_t samples) {
    AudioClipInfoResult result;
    result.success = true;
    result.info.channels = channels;
    result.info.frequency = frequency;
    result.info.samples = samples;
    result.info.length = static_cast<double>(samples) / frequency;
    return result;
}

// Little-endian: the bytes 44 AC (hex) give 0xAC44, which is 44100.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const uint8_t* p) { return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32); }

// The length is tested before the comparison, so data too short to hold the text gives false and
// is not read past its end.
bool startsWith(const std::vector<uint8_t>& bytes, size_t offset, std::string_view text) {
    return bytes.size() >= offset + text.size() && std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

// Unprintable bytes become '?' to keep error messages readable. The trailing space of "fmt "
// survives, and the chunk walk relies on that.
std::string fourCC(const uint8_t* p) {
    std::string id;
    for (int i = 0; i < 4; ++i) id += (p[i] >= 0x20 && p[i] < 0x7f) ? static_cast<char>(p[i]) : '?';
    return id;
}

// ---- Ogg ------------------------------------------------------------------------------------

constexpr size_t kOggHeaderSize = 27;
// A segment table has at most 255 entries of at most 255 bytes each: 27 + 255 + 65025 = 65307
// bytes.
constexpr size_t kOggMaxPageSize = kOggHeaderSize + 255 + 255 * 255;
constexpr uint8_t kOggBeginOfStream = 0x02;
constexpr uint8_t kOggEndOfStream = 0x04;

// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, MSB first, zero initial value, no final xor.
const std::array<uint32_t, 256>& oggCrcTable() {
    // Built once, on first use. Each entry is the remainder of one byte placed in the top bits;
    // entry 1, for example, reaches the top bit after seven shifts and becomes 0x04c11db7.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

struct OggPage {
    uint8_t flags = 0;
    uint64_t granule = 0;
    uint32_t serial = 0;
    size_t headerSize = 0;  // fixed header plus segment table
    size_t bodySize = 0;
    size_t totalSize() const { return headerSize + bodySize; }
};

// Incomplete means the bytes ran out before the page did. readOgg uses it to tell a cut-off file
// from a damaged one.
enum class PageStatus { Ok, NotAPage, Incomplete, BadChecksum };

// Parses the page starting at `data` with `available` bytes present. The checksum is verified, so an
// accidental "OggS" inside compressed data is not taken for a page.
PageStatus parseOggPage(const uint8_t* data, size_t available, OggPage& page) {
    if (available < 4 || std::memcmp(data, "OggS", 4) != 0) return PageStatus::NotAPage;
    if (available < kOggHeaderSize) return PageStatus::Incomplete;
    if (data[4] != 0) return PageStatus::NotAPage;  // stream structure version
    const size_t segments = data[26];
    page.headerSize = kOggHeaderSize + segments;
    if (available < page.headerSize) return PageStatus::Incomplete;
    // The body size is the sum of the segment table: two entries of 255 and 30 give a 285-byte
    // body after a 29-byte header. It is reset first because the backward search passes the same
    // OggPage in again and again.
    page.bodySize = 0;
    for (size_t i = 0; i < segments; ++i) page.bodySize += data[kOggHeaderSize + i];
    if (available < page.totalSize()) return PageStatus::Incomplete;
    page.flags = data[5];
    page.granule = le64(data + 6);
    page.serial = le32(data + 14);

    const auto& table = oggCrcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < page.totalSize(); ++i) {
        // Bytes 22 to 25 hold the checksum itself and count as zero, as they did when it was
        // computed.
        const uint8_t byte = (i >= 22 && i < 26) ? 0 : data[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
    }
    return crc == le32(data + 22) ? PageStatus::Ok : PageStatus::BadChecksum;
}

// Serves only to make the error message more helpful; an unknown codec gives an empty string.
std::string otherOggCodec(const uint8_t* packet, size_t size) {
    auto is = [&](std::string_view magic) {
        return size >= magic.size() && std::memcmp(packet, magic.data(), magic.size()) == 0;
    };
    if (is("OpusHead")) return "Opus";
    // The literal is split because F is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    if (is("\x7f"
           "FLAC"))
        return "FLAC";
    if (is("Speex   ")) return "Speex";
    if (is("\x80theora")) return "Theora video";
    return {};
}

AudioClipInfoResult readOgg(ByteSource& source) {
    std::vector<uint8_t> head;
    if (!source.read(0, kOggMaxPageSize, head)) return failure("read error in the first Ogg page");
    OggPage first;
    switch (parseOggPage(head.data(), head.size(), first)) {
    case PageStatus::Ok: break;
    case PageStatus::NotAPage: return failure("damaged Ogg data: bad first page header");
    case PageStatus::Incomplete: return failure("truncated Ogg file: the first page is cut off");
    case PageStatus::BadChecksum: return failure("damaged Ogg data: the first page fails its checksum");
    }
    if (!(first.flags & kOggBeginOfStream)) return failure("damaged Ogg data: the first page does not begin a stream");

    // The first page of a Vorbis stream holds exactly its 30-byte identification header.
    const uint8_t* id = head.data() + first.headerSize;
    const size_t idSize = first.bodySize;
    // The size test comes first, so a tiny body is never read beyond its end. The seven bytes are
    // the packet type and the word "vorbis".
    if (idSize < 7 || id[0] != 0x01 || std::memcmp(id + 1, "vorbis", 6) != 0) {
        const std::string codec = otherOggCodec(id, idSize);
        return failure(codec.empty() ? "unsupported Ogg stream: not Vorbis audio"
                                     : "unsupported Ogg stream: " + codec + ", not Vorbis");
    }
    if (idSize < 30) return failure("bad Vorbis identification header: too short");
    const uint32_t version = le32(id + 7);
    const int channels = id[11];
    const uint32_t rate = le32(id + 12);
    // The two halves of this byte are exponents of two: 0xB8 gives 8 and 11, meaning blocks of 256
    // and 2048 samples.
    const int blockSmall = id[28] & 0x0f;
    const int blockLarge = id[28] >> 4;
    if (version != 0) return failure("unsupported Vorbis version " + std::to_string(version));
    if (channels == 0) return failure("bad Vorbis identification header: zero channels");
    // The upper limit matters because the rate is later cast to int.
    if (rate == 0 || rate > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        return failure("bad Vorbis identification header: sample rate " + std::to_string(rate));
    if (blockSmall < 6 || blockLarge > 13 || blockSmall > blockLarge || !(id[29] & 1))
        return failure("bad Vorbis identification header: invalid block sizes or framing bit");

    // The stream's length is the granule position of its final page, which starts within the last
    // maximum page size of the file. Twice that is read so a cut-off final page can be told from junk.
    const uint64_t size = source.size();
    // A file no larger than the window is read from 0, so its first page can also be found as its
    // last.
    const uint64_t tailStart = size > 2 * kOggMaxPageSize ? size - 2 * kOggMaxPageSize : 0;
    std::vector<uint8_t> tail;
    if (!source.read(tailStart, 2 * kOggMaxPageSize, tail)) return failure("read error near the end of the Ogg file");

    // Walk back to the last page that passes its checksum; it must end exactly at the end of the file.
    std::optional<size_t> cutPageAt;  // a page start whose page runs past the end of the file
    OggPage last;
    std::optional<size_t> lastAt;
    // The decrement in the condition makes the first position tried size - 4, the last place where
    // four bytes fit, and the final one 0. With 100 bytes that is 96 down to 0.
    for (size_t pos = tail.size() >= 4 ? tail.size() - 4 + 1 : 0; pos-- > 0;) {
        if (tail[pos] != 'O') continue;
        const PageStatus status = parseOggPage(tail.data() + pos, tail.size() - pos, last);
        // Overwritten as the search moves back, so it ends up as the incomplete page start closest
        // after the last good page.
        if (status == PageStatus::Incomplete) cutPageAt = pos;
        if (status == PageStatus::Ok) {
            lastAt = pos;
            break;
        }
    }
    if (!lastAt) return failure("truncated or damaged Ogg file: no complete page at the end of the file");
    const size_t lastEnd = *lastAt + last.totalSize();
    if (lastEnd != tail.size()) {
        // If the good page ends at 5000 in a 5200-byte tail and a cut page starts at 5000, the
        // message reports 200 bytes. Any other leftover is reported as plain trailing bytes.
        if (cutPageAt && *cutPageAt == lastEnd)
            return failure("truncated Ogg file: the last page is cut off after " +
                           std::to_string(tail.size() - lastEnd) + " bytes");
        return failure("truncated or damaged Ogg file: " + std::to_string(tail.size() - lastEnd) +
                       " bytes after the last complete page");
    }
    if (last.serial != first.serial)
        return failure("unsupported Ogg file: more than one logical stream (chained or multiplexed)");
    if (!(last.flags & kOggEndOfStream))
        return failure("truncated Ogg file: the stream ends without its end-of-stream page");
    // Ogg marks a page on which no packet ends with a granule position of -1, which as an unsigned
    // value lies above this limit.
    if (last.granule > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return failure("damaged Ogg data: the final page has no granule position");
    // For Vorbis the granule position counts samples per channel, so 88200 at a rate of 44100 is
    // two seconds.
    return success(channels, static_cast<int>(rate), last.granule);
}

// ---- WAV ------------------------------------------------------------------------------------

constexpr uint16_t kWavPcm = 0x0001;
constexpr uint16_t kWavFloat = 0x0003;
constexpr uint16_t kWavALaw = 0x0006;
constexpr uint16_t kWavMuLaw = 0x0007;
constexpr uint16_t kWavExtensible = 0xFFFE;

// Collects the fmt fields and the data size in one walk over the chunks, then checks them together
// once the walk is over, so the two chunks may come in either order.
AudioClipInfoResult readWav(ByteSource& source) {
    const uint64_t size = source.size();
    std::vector<uint8_t> bytes;
    if (!source.read(0, 12, bytes)) return failure("read error in the WAV header");
    if (bytes.size() < 12) return failure("truncated WAV file: the RIFF header is cut off");
    if (!startsWith(bytes, 8, "WAVE"))
        return failure("not a WAV file: a RIFF file of form '" + fourCC(bytes.data() + 8) + "'");

    bool haveFormat = false;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bitsPerSample = 0;
    uint32_t rate = 0;
    std::optional<uint64_t> dataSize;

    // Chunks are walked by their headers only; unknown ones (LIST, fact, cue, ...) are stepped over.
    uint64_t offset = 12;
    // Ends as soon as both chunks are known, so whatever follows them is not examined. Fewer than
    // 8 leftover bytes cannot hold a header and also end the walk.
    while (offset + 8 <= size && !(haveFormat && dataSize)) {
        if (!source.read(offset, 8, bytes) || bytes.size() < 8) return failure("read error in a WAV chunk header");
        const std::string id = fourCC(bytes.data());
        const uint32_t chunkSize = le32(bytes.data() + 4);
        const uint64_t bodyStart = offset + 8;
        // Cannot wrap, since the loop condition guarantees that the 8 header bytes lie within the
        // file.
        const uint64_t present = size - bodyStart;
        if (id == "data") {
            if (chunkSize > present)
                return failure("truncated WAV file: the data chunk declares " + std::to_string(chunkSize) +
                               " bytes but " + std::to_string(present) + " are present");
            dataSize = chunkSize;
        } else if (id == "fmt ") {
            if (chunkSize < 16)
                return failure("bad WAV fmt chunk: " + std::to_string(chunkSize) + " bytes, at least 16 needed");
            if (chunkSize > present) return failure("truncated WAV file: the fmt chunk is cut off");
            // 40 bytes reach through the whole sub-format of the extensible layout; a plain fmt
            // chunk may supply as few as 16.
            if (!source.read(bodyStart, std::min<uint32_t>(chunkSize, 40), bytes))
                return failure("read error in the WAV fmt chunk");
            const uint8_t* f = bytes.data();
            formatTag = le16(f);
            channels = le16(f + 2);
            rate = le32(f + 4);
            blockAlign = le16(f + 12);
            bitsPerSample = le16(f + 14);
            if (formatTag == kWavExtensible) {
                if (bytes.size() < 40) return failure("bad WAV fmt chunk: extensible format without its sub-format");
                // From here on the real encoding replaces the extensible tag, so the check after
                // the loop sees only the sub-format.
                formatTag = le16(f + 24);  // the first two bytes of the sub-format GUID are the format tag
            }
            haveFormat = true;
        } else if (chunkSize > present && !dataSize) {
            // Once the data size is known, an overlong chunk of another kind is not an error in
            // itself: the offset passes the end, the walk stops, and a missing fmt chunk is
            // reported below.
            return failure("truncated WAV file: chunk '" + id + "' runs past the end of the file");
        }
        // A 5-byte chunk whose body starts at 20 puts the next header at 26. The offset has 64
        // bits, so a chunk size near the 32-bit limit does not wrap it.
        offset = bodyStart + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }

    if (!haveFormat) return failure("bad WAV file: no fmt chunk");
    if (!dataSize) return failure("bad WAV file: no data chunk");
    if (formatTag != kWavPcm && formatTag != kWavFloat && formatTag != kWavALaw && formatTag != kWavMuLaw) {
        char tag[8];
        // "0x", four hex digits and the terminator take 7 of the 8 bytes.
        std::snprintf(tag, sizeof tag, "0x%04X", formatTag);
        return failure(std::string("unsupported WAV encoding ") + tag +
                       " (PCM, IEEE float, A-law and mu-law are read)");
    }
    if (channels == 0) return failure("bad WAV fmt chunk: zero channels");
    if (rate == 0 || rate > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        return failure("bad WAV fmt chunk: sample rate " + std::to_string(rate));
    // Sample widths round up to whole bytes: two channels of 24 bits need a block of 6, and 12-bit
    // samples take 2 bytes each. With channels and bits nonzero, a match also means blockAlign is
    // not zero for the division below.
    if (bitsPerSample == 0 || blockAlign != channels * ((bitsPerSample + 7) / 8))
        return failure("bad WAV fmt chunk: block size " + std::to_string(blockAlign) + " does not match " +
                       std::to_string(channels) + " channels of " + std::to_string(bitsPerSample) + " bits");
    // Integer division drops a partial last frame: 10 bytes in blocks of 4 count as 2 samples.
    return success(channels, static_cast<int>(rate), *dataSize / blockAlign);
}

// ---- Dispatch -------------------------------------------------------------------------------

AudioClipInfoResult readAny(ByteSource& source) {
    std::vector<uint8_t> magic;
    if (!source.read(0, 4, magic)) return failure("read error");
    if (magic.empty()) return failure("not an audio file: empty");
    if (startsWith(magic, 0, "OggS")) return readOgg(source);
    if (startsWith(magic, 0, "RIFF")) return readWav(source);
    if (startsWith(magic, 0, "RIFX") || startsWith(magic, 0, "RF64"))
        return failure("unsupported WAV variant '" + fourCC(magic.data()) + "' (little-endian RIFF is read)");
    // Reached by short input too, because startsWith is false when fewer than four bytes are
    // there.
    if (magic.size() < 4) return failure("not an audio file: only " + std::to_string(magic.size()) + " bytes");
    return failure("not an audio file: expected Ogg Vorbis or WAV data");
}

}  // namespace

AudioClipInfoResult ReadAudioClipInfoFromMemory(std::span<const uint8_t> bytes) {
    MemorySource source(bytes);
    return readAny(source);
}

AudioClipInfoResult ReadAudioClipInfoFromMemory(std::string_view bytes) {
    return ReadAudioClipInfoFromMemory(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

AudioClipInfoResult ReadAudioClipInfo(const std::string& path) {
    // With an error code, file_size reports a missing or unreadable file through ec instead of
    // throwing.
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return failure(path + ": cannot open: " + ec.message());
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return failure(path + ": cannot open for reading");
    // source refers to stream, so both stay in scope until readAny returns.
    FileSource source(stream, size);
    AudioClipInfoResult result = readAny(source);
    // The parsers do not know the path, so it is added here; the two early failures above add it
    // themselves.
    if (!result.success) result.error = path + ": " + result.error;
    return result;
}

}  // namespace engine
