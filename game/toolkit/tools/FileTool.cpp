/*
 * Fetches files, pictures and sounds over web requests, and does folder, path-name and
 * text-encoding work on the local disc. The routines wait on a request, then hand its body to a
 * block writer, an image decoder or an audio loader, and report through callbacks. The folder
 * functions share one pattern: take a sorted listing first, then act on that snapshot, recursing
 * into real sub-folders but not into links. Text conversion detects the source encoding, decodes
 * to code points and encodes again. File system calls use the error-code overloads, so failures
 * come back as return values and log lines. The class keeps no state between calls.
 */
#include "game/toolkit/tools/FileTool.h"
#include "game/toolkit/tools/detail/FileDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/core/Debug.h"
#include "engine/core/Unicode.h"
#include "engine/net/WebRequest.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Sprite.h"
#include "game/toolkit/tools/detail/RequestWait.h"

namespace game {

namespace fs = std::filesystem;

namespace {

using engine::Debug;
using engine::WebRequest;

// `compare` clamps the count to the length of `s`, so a string shorter than the prefix compares
// unequal and is not read past its end.
bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The size test must come first: without it the subtraction would wrap for a name shorter than the
// suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A local path as a file address; characters that would end or escape the path part are encoded.
std::string fileUrl(const std::string& path) {
    // If the absolute path cannot be worked out, the path is used as it was given.
    std::error_code ec;
    std::string absolute = fs::absolute(path, ec).string();
    if (ec) absolute = path;
    std::string url = "file://";
    for (unsigned char c : absolute) {
        if (c == '%' || c == '#' || c == '?' || c <= 0x20 || c >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        } else {
            url.push_back(static_cast<char>(c));
        }
    }
    return url;
}

// Sorted entries of one folder (directory order differs between file systems).
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder, std::error_code& ec) {
    // The full list is built before anything is done with it, so callers may delete or add entries
    // without disturbing an open directory iterator. On an error the list holds what was read so
    // far and `ec` stays set for the caller to test.
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
}

// `is_directory` follows links, so the link test is what keeps the recursive functions from
// leaving the tree or running in a circle. A link to a folder counts here as a non-folder.
bool isDirectory(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_directory(ec) && !entry.is_symlink(ec);
}

// An empty file gives an empty vector; `nullopt` is kept for files that cannot be opened or read.
std::optional<std::vector<uint8_t>> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes;
    // The last read is usually short and sets the fail state, so the loop also looks at `gcount()`
    // to keep that piece. A file of 20000 bytes arrives as 16384, then 3616, then 0, which ends
    // the loop.
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    // Reaching the end sets the eof and fail bits but not the bad bit, so this singles out real
    // read errors.
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Stream errors stick: a failed open or write is still visible after `close`, which also flushes.
// One test at the end therefore covers the three steps.
bool writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

std::optional<std::string> sha256Hex(const std::string& path) { return detail::FileDigestHex(path, EVP_sha256()); }

// Writes `body` into `savePath` in blocks; one block per call.
struct BlockWriter {
    // Owned by the writer; null means there is nothing to close.
    std::FILE* file = nullptr;
    // Total bytes written so far, which is also the offset in the body where the next block
    // starts.
    size_t written = 0;

    // Covers a routine that is destroyed while suspended between two blocks: its frame takes the
    // writer with it and the handle is released.
    ~BlockWriter() {
        if (file != nullptr) std::fclose(file);
    }
    bool Open(const std::string& path) {
        file = std::fopen(path.c_str(), "wb");
        return file != nullptr;
    }
    // Needs an open file and the same body on each call. With 50000 bytes the pieces are 20480,
    // 20480 and 9040. `written` moves on only after a complete block.
    bool WriteBlock(const std::vector<uint8_t>& body) {
        size_t piece = std::min(FileTool::kWriteBlock, body.size() - written);
        if (std::fwrite(body.data() + written, 1, piece, file) != piece) return false;
        written += piece;
        return true;
    }
    // Buffered data may reach the disc only now, so a full disc can show up here and the result
    // has to be checked. The handle is cleared even on failure, because a stream must not be
    // closed twice.
    bool Close() {
        int rc = std::fclose(file);
        file = nullptr;
        return rc == 0;
    }
};

// Serves failures of open, write and close alike; after a failed open or close the handle is
// already null. An open file is closed before the removal, since Windows refuses to delete a file
// that is still open.
void failWrite(const std::string& savePath, BlockWriter& writer) {
    Debug::LogError("down fail:" + savePath + "   write error: " + std::strerror(errno));
    if (writer.file != nullptr) {
        std::fclose(writer.file);
        writer.file = nullptr;
    }
    std::error_code ec;
    fs::remove(savePath, ec);  // a half-written file would pass for a downloaded one later
}

// The static empty vector lets this return a reference even for a request without a download
// buffer, so callers simply see a size of 0.
const std::vector<uint8_t>& bodyOf(const WebRequest& request) {
    static const std::vector<uint8_t> none;
    const engine::DownloadHandlerBuffer* buffer = request.downloadBuffer();
    return buffer != nullptr ? buffer->data() : none;
}

bool copyOne(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& ec) {
    return fs::copy_file(from, to, options, ec) && !ec;
}

}  // namespace

// --- routines -------------------------------------------------------------------------------------

engine::Routine FileTool::DownLoadFile(std::string url, std::string savePath, OnDownloadCompleteEvent onComplete,
                                       OnDownloadProgressEvent onProgress) {
    // The strings are taken by value because the routine goes on after the caller's arguments are
    // gone. A folder that cannot be made is only logged here; the later `Open` then fails and the
    // failure reaches `onComplete`.
    CreatFilePath(savePath);
    auto request = WebRequest::Get(url);
    request->timeout = 30;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    if (request->result() != WebRequest::Result::Success) {
        Debug::LogError("down fail:" + url + "   " + request->error());
        if (onComplete) onComplete(false);
        co_return;
    }
    // The body stays in the request, which this routine holds; no reference to it lives across a wait.
    BlockWriter writer;
    bool ok = writer.Open(savePath);
    // An empty body skips the loop and leaves an empty file with no progress report, which also
    // keeps the division below from meeting a zero size. For 50000 bytes the reports are 0.4096,
    // 0.8192 and 1.0, with a frame between blocks.
    while (ok && writer.written < bodyOf(*request).size()) {
        ok = writer.WriteBlock(bodyOf(*request));
        if (!ok) break;
        if (onProgress) onProgress(static_cast<float>(writer.written) / static_cast<float>(bodyOf(*request).size()));
        co_await engine::NextFrame{};
    }
    // `Close` runs only when the blocks went through; otherwise the handle stays open for
    // `failWrite` to close.
    ok = ok && writer.Close();
    if (!ok) {
        failWrite(savePath, writer);
        if (onComplete) onComplete(false);
        co_return;
    }
    // Called after the file is closed, so the callback can open it and find the whole content.
    if (onComplete) onComplete(true);
}

engine::Routine FileTool::DownLoadFile(std::string url, std::string savePath, OnDownloadEvent onDownload) {
    CreatFilePath(savePath);
    auto request = WebRequest::Get(url);
    request->timeout = 30;
    request->SendWebRequest();
    Debug::Log("开始下载");
    // While the request runs, `true` means no more than that nothing has failed yet; the outcome
    // is known only after the loop.
    while (!request->isDone()) {
        if (onDownload) onDownload(true, request->downloadProgress());
        co_await engine::NextFrame{};
    }
    if (request->result() != WebRequest::Result::Success) {
        Debug::LogError("down fail:" + url + "   " + request->error());
        if (onDownload) onDownload(false, 0.0f);
        co_return;
    }
    // Keeping a reference is fine here because the routine does not suspend again and `request`
    // lives to its end.
    const std::vector<uint8_t>& body = bodyOf(*request);
    BlockWriter writer;
    bool ok = writer.Open(savePath);
    while (ok && writer.written < body.size()) ok = writer.WriteBlock(body);
    // As in the other overload, success is reported only once the close has confirmed the buffered
    // data.
    ok = ok && writer.Close();
    if (!ok) {
        failWrite(savePath, writer);
        if (onDownload) onDownload(false, 0.0f);
        co_return;
    }
    if (onDownload) onDownload(true, 1.0f);
}

engine::Routine FileTool::IEGetSprite2dFromUrl(std::string url, SpriteResult result) {
    if (url.empty()) {
        Debug::LogError("URL is nothing.");
        co_return;
    }
    std::string address = url;
    if (!startsWith(url, "http")) {
        std::error_code ec;
        // Checked up front so that a missing path gets its own message and no request is started.
        if (!fs::exists(url, ec)) {
            Debug::LogError("URL is not Exists.");
            co_return;
        }
        address = fileUrl(url);
    }
    auto request = WebRequest::Get(address);
    request->allowLocalFiles = address != url;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    if (request->result() != WebRequest::Result::Success) {
        Debug::LogError("==error message" + request->error());
        co_return;
    }
    const std::vector<uint8_t>& body = bodyOf(*request);
    if (body.empty()) co_return;
    // The decoder gets the file name without folder and extension, so `pics/cat.png` is passed as
    // `cat`.
    engine::ImageDecodeResult decoded = engine::DecodeImage(body, fs::path(url).stem().string());
    if (!decoded.success) {
        Debug::LogError("==error message" + decoded.error);
        co_return;
    }
    if (result) result(engine::Sprite::Create(decoded.texture));
}

engine::Routine FileTool::GetAudioClipFromPatch(std::string url, AudioClipResult CompleteEvent) {
    // Unlike the picture routine, this does not look for the file first; a missing one surfaces as
    // a failed request below.
    std::string address = startsWith(url, "http") ? url : fileUrl(url);
    Debug::Log("url: " + address);
    auto request = WebRequest::Get(address);
    // The address differs from `url` only when it was built from a local path, so web requests
    // keep local files closed.
    request->allowLocalFiles = address != url;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    if (request->result() != WebRequest::Result::Success) {
        Debug::LogError("读取音频失败:" + request->error());
        co_return;
    }
    engine::AudioClipLoadResult loaded =
        engine::AudioClip::LoadFromMemory(fs::path(url).stem().string(), bodyOf(*request));
    if (!loaded.success) {
        Debug::LogError("读取音频失败:" + loaded.error);
        co_return;
    }
    if (CompleteEvent) CompleteEvent(loaded.clip);
}

// --- pictures and bytes ---------------------------------------------------------------------------

std::shared_ptr<engine::Sprite> FileTool::GetSprite2dFromFile(const std::string& filePath) {
    std::error_code ec;
    if (filePath.empty() || !fs::exists(filePath, ec)) {
        Debug::LogError("file is nothing.");
        return nullptr;
    }
    std::vector<uint8_t> bytes = GetBytesFromFile(filePath);
    engine::ImageDecodeResult decoded = engine::DecodeImage(bytes, fs::path(filePath).stem().string());
    if (!decoded.success) {
        Debug::LogError("GetSprite2dFromFile: " + filePath + ": " + decoded.error);
        return nullptr;
    }
    return engine::Sprite::Create(decoded.texture);
}

// An empty result can also come from an empty file; the log line is what tells a failure apart. A
// folder fails the regular-file test and is reported like a missing file.
std::vector<uint8_t> FileTool::GetBytesFromFile(const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) {
        Debug::LogError("File is not Exists");
        return {};
    }
    auto bytes = readAll(filePath);
    if (!bytes) {
        Debug::LogError("GetBytesFromFile: cannot read " + filePath);
        return {};
    }
    // The explicit move is needed because `*bytes` is not a plain local variable, and returning it
    // as it stands would copy the whole content.
    return std::move(*bytes);
}

// --- folders and files ----------------------------------------------------------------------------

bool FileTool::CreatFilePath(const std::string& filepath) {
    fs::path folder = fs::path(filepath).parent_path();
    // A bare name such as `a.txt` has no folder part and lands in the current folder, so there is
    // nothing to create.
    if (folder.empty()) return true;
    return CreatPath(folder.string());
}

bool FileTool::CreatPath(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    // Missing parent folders are created as well. The return value is false when nothing new was
    // made, so `ec` decides whether the call failed.
    fs::create_directories(path, ec);
    if (ec) {
        Debug::LogError("CreatPath " + path + ": " + ec.message());
        return false;
    }
    return true;
}

bool FileTool::CompareFiles(const std::string& filePath1, const std::string& filePath2) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath1, ec) || !fs::is_regular_file(filePath2, ec)) return false;
    auto a = sha256Hex(filePath1);
    auto b = sha256Hex(filePath2);
    // Both digests must exist, so two files that cannot be read do not count as equal.
    return a && b && *a == *b;
}

// The folder of `tarPath` must already exist, as `copy_file` does not create it; `CopyFolder` sees
// to that before it copies.
bool FileTool::CopyFile(const std::string& srcPath, const std::string& tarPath) {
    std::error_code ec;
    if (!fs::is_regular_file(srcPath, ec)) return true;
    if (!copyOne(srcPath, tarPath, fs::copy_options::overwrite_existing, ec)) {
        Debug::LogError("CopyFile " + srcPath + " -> " + tarPath + ": " + ec.message());
        return false;
    }
    return true;
}

bool FileTool::CopyFiles(const std::string& srcPath, const std::string& tarPath) {
    std::error_code ec;
    auto entries = sortedEntries(srcPath, ec);
    if (ec) {
        Debug::LogError("CopyFiles " + srcPath + ": " + ec.message());
        return false;
    }
    bool ok = true;
    for (const auto& entry : entries) {
        if (!entry.is_regular_file(ec)) continue;
        std::string source = entry.path().string();
        // The tail keeps the separator of the listed path: with `in` and `out`, the entry
        // `in/a.txt` leaves `/a.txt` and gives `out/a.txt`.
        std::string target = tarPath + (startsWith(source, srcPath) ? source.substr(srcPath.size()) : source);
        // The copy stands left of `&&` so that it still runs after an earlier failure; the other
        // order would skip the remaining files.
        ok = CopyFile(source, target) && ok;
    }
    return ok;
}

bool FileTool::CopyFolder(const std::string& srcPath, const std::string& tarPath) {
    // The source is created too, so a missing source ends as two empty folders and a result of
    // true.
    if (!CreatPath(srcPath) || !CreatPath(tarPath)) return false;
    bool ok = CopyFiles(srcPath, tarPath);
    std::error_code ec;
    // `ec` is not tested here because `CopyFiles` has just listed the same folder, and an
    // unreadable one has already been logged and made `ok` false.
    auto entries = sortedEntries(srcPath, ec);
    for (const auto& entry : entries) {
        if (!isDirectory(entry)) continue;
        std::string sub = entry.path().filename().string();
        // The recursive call comes first, so one failed sub-folder does not keep its neighbours
        // from being copied.
        ok = CopyFolder(entry.path().string(), tarPath + "//" + sub) && ok;
    }
    return ok;
}

bool FileTool::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    auto entries = sortedEntries(path, ec);
    if (ec) {
        Debug::LogError("DeleteDirectory " + path + ": " + ec.message());
        return false;
    }
    for (const auto& entry : entries) {
        // Removes a sub-folder with its content in one step; for a link it removes the link and
        // leaves the target alone. What was deleted before a failure stays deleted.
        fs::remove_all(entry.path(), ec);
        if (ec) {
            Debug::LogError("DeleteDirectory " + entry.path().string() + ": " + ec.message());
            return false;
        }
    }
    return true;
}

void FileTool::SafeDeleteDirectory(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : sortedEntries(path, ec)) {
        if (isDirectory(entry)) {
            // The content has to go first, because `fs::remove` deletes a folder only when it is
            // empty.
            SafeDeleteDirectory(entry.path().string());
            fs::remove(entry.path(), ec);  // fails quietly when something inside stayed
        } else {
            fs::remove(entry.path(), ec);
        }
    }
}

namespace {

// Worker of both directory copies. With `safe` false it returns at the first failure and leaves
// what was copied so far; with `safe` true it carries on and remembers the failure in its result.
bool copyTree(const fs::path& source, const fs::path& destination, bool safe) {
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) {
        Debug::LogError("CopyDirectory " + destination.string() + ": " + ec.message());
        return false;
    }
    auto entries = sortedEntries(source, ec);
    if (ec) {
        Debug::LogError("CopyDirectory " + source.string() + ": " + ec.message());
        return false;
    }
    bool ok = true;
    for (const auto& entry : entries) {
        fs::path target = destination / entry.path().filename();
        if (isDirectory(entry)) {
            if (!copyTree(entry.path(), target, safe)) {
                if (!safe) return false;
                ok = false;
            }
            continue;
        }
        // `copy_options::none` makes an existing target an error instead of overwriting it, which
        // is the main difference from `CopyFile`.
        if (!copyOne(entry.path(), target, fs::copy_options::none, ec)) {
            // `copy_file` may return false without setting a code; this makes sure the message
            // below has a reason to show.
            if (!ec) ec = std::make_error_code(std::errc::file_exists);
            if (!safe) {
                Debug::LogError("CopyDirectory " + entry.path().string() + " -> " + target.string() + ": " +
                                ec.message());
                return false;
            }
            // In safe mode a file that was not copied is passed over without a log line, while
            // folders that cannot be created or listed are still logged.
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool FileTool::CopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    return copyTree(sourcePath, destinationPath, false);
}

void FileTool::SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    copyTree(sourcePath, destinationPath, true);
}

// `newName` is a complete path, not a name beside the old one: `a/x.txt` with `y.txt` moves the
// file out of `a` into the current folder. A missing source returns false without a log line.
bool FileTool::ChangeFileName(const std::string& path, const std::string& newName) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    fs::rename(path, newName, ec);
    if (ec) {
        Debug::LogError("ChangeFileName " + path + " -> " + newName + ": " + ec.message());
        return false;
    }
    return true;
}

// --- names ----------------------------------------------------------------------------------------

namespace {
// The position of the extension's dot in the last path component, npos when none.
size_t extensionDot(const std::string& name) {
    // Both separators count, so a dot in a folder name is not taken for an extension: in
    // `v1.2/readme` the dot at 2 lies before the slash at 4, and the result is `npos`.
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}
}  // namespace

// Cuts at the same dot as `GetExpandName`, so the two results joined give the input back:
// `a/b.tar.gz` splits into `a/b.tar` and `.gz`.
std::string FileTool::RemoveExpandName(const std::string& name) {
    size_t dot = extensionDot(name);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FileTool::GetExpandName(const std::string& name) {
    size_t dot = extensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Uses the platform's own separators, whereas `GetFileNameByString` splits at `/` alone; on
// Windows the two differ for paths with backslashes.
std::string FileTool::GetFileNameByPath(const std::string& path) { return fs::path(path).filename().string(); }

std::string FileTool::GetFileNameByString(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A closing slash counts as the last one, so `a/b/` gives `a/b`, and `/a` gives an empty string.
std::string FileTool::GetUpperPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// --- text encodings -------------------------------------------------------------------------------

bool FileTool::IsUTF8Bytes(std::span<const uint8_t> data) {
    int charByteCounter = 1;  // bytes still expected for the current character, this one included
    for (uint8_t byte : data) {
        if (charByteCounter == 1) {
            if (byte >= 0x80) {
                // Counts the leading one bits by moving them through bit 7. For 0xE4 (1110 0100)
                // two shifts find a one and the third a zero, so the counter goes from 1 to 3:
                // this byte and two more. The wider type keeps the shifted bits from being cut to
                // a byte.
                unsigned int shifted = byte;
                while (((shifted <<= 1) & 0x80) != 0) ++charByteCounter;
                // A counter still at 1 is a continuation byte where a character should begin;
                // above 6 means 0xFE or 0xFF, which start no character.
                if (charByteCounter == 1 || charByteCounter > 6) return false;
            }
        } else {
            // The top two bits of a continuation byte must be 10.
            if ((byte & 0xC0) != 0x80) return false;
            --charByteCounter;
        }
    }
    // The data ended with continuation bytes outstanding. Empty data never gets here and counts as
    // UTF-8.
    if (charByteCounter > 1) {
        Debug::LogError("非预期的byte格式");
        return false;
    }
    return true;
}

FileTool::Encoding FileTool::GetEncodingType(const std::string& file_name) {
    auto bytes = readAll(file_name);
    if (!bytes) {
        Debug::LogError("GetEncodingType: cannot read " + file_name);
        return Encoding::Default;
    }
    const std::vector<uint8_t>& ss = *bytes;
    auto startsWithBytes = [&](std::initializer_list<uint8_t> prefix) {
        return ss.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), ss.begin());
    };
    // Plain ASCII and empty files pass the first test and so count as UTF-8. The mark is tested as
    // well for files that begin with it but hold a malformed sequence later. UTF-16 marks cannot
    // be caught here, since 0xFE and 0xFF fail the byte check.
    if (IsUTF8Bytes(ss) || startsWithBytes({0xEF, 0xBB, 0xBF})) return Encoding::UTF8;
    if (startsWithBytes({0xFE, 0xFF, 0x00})) return Encoding::BigEndianUnicode;
    if (startsWithBytes({0xFF, 0xFE, 0x41})) return Encoding::Unicode;
    return Encoding::Default;
}

namespace {

std::u32string decodeText(const std::vector<uint8_t>& bytes, FileTool::Encoding encoding) {
    using E = FileTool::Encoding;
    switch (encoding) {
    case E::UTF8: {
        // The byte order mark is skipped so that it does not become a character of the text.
        size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
        return engine::DecodeUtf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip));
    }
    case E::BigEndianUnicode:
    case E::Unicode: {
        bool big = encoding == E::BigEndianUnicode;
        size_t at = 0;
        // The mark is dropped when present; without one, decoding starts at the first byte.
        if (bytes.size() >= 2 && bytes[0] == (big ? 0xFE : 0xFF) && bytes[1] == (big ? 0xFF : 0xFE)) at = 2;
        std::u16string units;
        // Stops while a full pair is left, so an odd last byte is dropped. The bytes 00 41 read
        // big-endian, or 41 00 little-endian, both give U+0041.
        for (; at + 1 < bytes.size(); at += 2)
            units.push_back(big ? static_cast<char16_t>((bytes[at] << 8) | bytes[at + 1])
                                : static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
        return engine::FromUtf16(units);
    }
    case E::Default: break;
    }
    // Each byte value becomes the code point of the same number, which is exactly the ISO-8859-1
    // mapping.
    return std::u32string(bytes.begin(), bytes.end());
}

std::string encodeText(const std::u32string& text, FileTool::Encoding encoding) {
    using E = FileTool::Encoding;
    switch (encoding) {
    case E::UTF8: return engine::EncodeUtf8(text);
    case E::BigEndianUnicode:
    case E::Unicode: {
        bool big = encoding == E::BigEndianUnicode;
        std::u16string units = engine::ToUtf16(text);
        // The mark goes first in the same byte order as the units after it, so U+0041 is written
        // as FE FF 00 41 or FF FE 41 00.
        std::string out = big ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (char16_t u : units) {
            char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            out.push_back(big ? high : low);
            out.push_back(big ? low : high);
        }
        return out;
    }
    case E::Default: break;
    }
    std::string out;
    // Code points above 0xFF have no 8-bit form and turn into a question mark: U+00E9 stays the
    // byte E9, U+20AC is lost.
    for (char32_t c : text) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

bool FileTool::ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                   Encoding targetEncoding) {
    auto bytes = readAll(sourceFile);
    if (!bytes) {
        Debug::LogError("ConvertFileEncoding: cannot read " + sourceFile);
        return false;
    }
    // The source is read completely, and read again for detection, before the target is opened.
    // This order is what allows writing back into the same file, as opening it for writing empties
    // it.
    std::u32string text = decodeText(*bytes, GetEncodingType(sourceFile));
    const std::string& target = destFile.empty() ? sourceFile : destFile;
    if (!writeAll(target, encodeText(text, targetEncoding))) {
        Debug::LogError("ConvertFileEncoding: cannot write " + target);
        return false;
    }
    return true;
}

// --- walks ----------------------------------------------------------------------------------------

void FileTool::RecursionFileExecute(const std::string& path, const std::optional<std::string>& expandName,
                                    const std::function<void(const std::string& filePath)>& handle) {
    std::error_code ec;
    auto entries = sortedEntries(path, ec);
    if (ec) {
        Debug::LogError("RecursionFileExecute Error :" + path + " Exception:" + ec.message());
        return;
    }
    for (const auto& entry : entries) {
        // Works on the listing taken above, so files that `handle` adds to this folder are not
        // visited in this pass.
        if (isDirectory(entry) || !entry.is_regular_file(ec)) continue;
        std::string file = entry.path().string();
        // The comparison is case-sensitive and includes the dot, so `png` matches `a.png` but
        // neither `a.PNG` nor `apng`.
        if (expandName && !endsWith(file, "." + *expandName)) continue;
        // Caught per file, so one failing call does not end the walk; the second handler takes
        // thrown values that do not derive from `std::exception`.
        try {
            handle(file);
        } catch (const std::exception& e) {
            Debug::LogError("RecursionFileExecute Error :" + file + " Exception:" + e.what());
        } catch (...) {
            Debug::LogError("RecursionFileExecute Error :" + file + " Exception:unknown");
        }
    }
    // A second pass over the same list, which puts the files of a folder ahead of those in its
    // sub-folders.
    for (const auto& entry : entries)
        if (isDirectory(entry)) RecursionFileExecute(entry.path().string(), expandName, handle);
}

std::vector<std::string> FileTool::GetAllFileNamesByPath(const std::string& path,
                                                         const std::optional<std::vector<std::string>>& expandNames) {
    std::vector<std::string> files;
    // The walk runs unfiltered because it takes a single extension at most; the list is applied
    // here. Only the file name is passed on, so a dot in a folder name cannot affect the result.
    RecursionFileExecute(path, std::nullopt, [&](const std::string& file) {
        if (ExpandFilter(fs::path(file).filename().string(), expandNames)) files.push_back(file);
    });
    return files;
}

bool FileTool::ExpandFilter(const std::string& name, const std::optional<std::vector<std::string>>& expandNames) {
    if (!expandNames) return true;
    if (expandNames->empty()) return name.find('.') == std::string::npos;
    // Compares the end of the name, not its parsed extension, so `a.tar.gz` passes for `gz` and
    // for `tar.gz`, but not for `tar`.
    return std::any_of(expandNames->begin(), expandNames->end(),
                       [&](const std::string& ext) { return endsWith(name, "." + ext); });
}

}  // namespace game
