#pragma once
// File and folder helpers of the toolkit, and three timed routines that fetch a file, a picture or a
// sound. The routines are started by the caller on one of its components
// (`StartCoroutine(FileTool::DownLoadFile(...))`) and advance once per frame; everything else runs to
// its end inside the call. Main thread. Failures are logged and reported by return value or callback;
// nothing throws.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {
class AudioClip;
class Sprite;
}  // namespace engine

namespace game {

class FileTool {
public:
    using OnDownloadCompleteEvent = std::function<void(bool success)>;
    /// Fraction of the file written, 0 to 1.
    using OnDownloadProgressEvent = std::function<void(float progress)>;
    using OnDownloadEvent = std::function<void(bool success, float progress)>;
    using SpriteResult = std::function<void(std::shared_ptr<engine::Sprite> sprite)>;
    using AudioClipResult = std::function<void(std::shared_ptr<engine::AudioClip> clip)>;

    /// How a text file is encoded. `Default` is the platform's 8-bit encoding, here ISO-8859-1: every
    /// byte is one character, so a file of unknown encoding converts without losing bytes.
    enum class Encoding { UTF8, BigEndianUnicode, Unicode, Default };

    /// Bytes written per frame by the download routines.
    static constexpr size_t kWriteBlock = 20480;

    // --- routines ---

    /// Fetches `url` (30 s time-out) and writes it to `savePath`, one 20 480-byte block per frame,
    /// reporting the fraction written after each block, then `onComplete(true)`. A failed fetch logs
    /// "down fail:" + url + "   " + error, writes nothing and reports false; a failed write removes the
    /// incomplete file and reports false. Either callback may be empty.
    static engine::Routine DownLoadFile(std::string url, std::string savePath, OnDownloadCompleteEvent onComplete,
                                        OnDownloadProgressEvent onProgress);
    /// The same with one callback: (true, transfer progress) every frame while the request runs, then
    /// the whole body written at once and (true, 1); a failed fetch logs and reports (false, 0).
    static engine::Routine DownLoadFile(std::string url, std::string savePath, OnDownloadEvent onDownload);
    /// Loads a picture from an address or a local path and hands a sprite over the whole picture,
    /// pivot at the centre, to `result`; `result` is not called on failure (logged).
    static engine::Routine IEGetSprite2dFromUrl(std::string url, SpriteResult result);
    /// Loads a sound from an address or a local path (in a format the engine's clips read) and hands it
    /// to `CompleteEvent`; failures log "读取音频失败:" + the error.
    static engine::Routine GetAudioClipFromPatch(std::string url, AudioClipResult CompleteEvent);

    // --- pictures and bytes ---

    /// A sprite over the whole decoded picture of `filePath`, pivot at the centre; null (logged) when the
    /// path is empty or missing ("file is nothing.") or the picture cannot be decoded.
    static std::shared_ptr<engine::Sprite> GetSprite2dFromFile(const std::string& filePath);
    /// The whole file; empty, with the error "File is not Exists", when it is missing.
    static std::vector<uint8_t> GetBytesFromFile(const std::string& filePath);

    // --- folders and files (false, logged, on failure) ---

    /// Creates the folder that contains `filepath`.
    static bool CreatFilePath(const std::string& filepath);
    /// Creates the folder `path`.
    static bool CreatPath(const std::string& path);
    /// Whether both files exist and have the same SHA-256 digest.
    static bool CompareFiles(const std::string& filePath1, const std::string& filePath2);
    /// Copies `srcPath` over `tarPath` when the source exists (true also when it does not: nothing to do).
    static bool CopyFile(const std::string& srcPath, const std::string& tarPath);
    /// Copies each file of the folder `srcPath` (not its sub-folders) to `tarPath` + its path after the
    /// `srcPath` prefix.
    static bool CopyFiles(const std::string& srcPath, const std::string& tarPath);
    /// Creates both folders, copies the files of `srcPath` into `tarPath` and recurses into each
    /// sub-folder with the target `tarPath` + "//" + its relative name.
    static bool CopyFolder(const std::string& srcPath, const std::string& tarPath);
    /// Deletes everything inside `path` (which stays); stops at the first failure.
    static bool DeleteDirectory(const std::string& path);
    /// The same, depth first, skipping whatever cannot be deleted.
    static void SafeDeleteDirectory(const std::string& path);
    /// Copies the tree `sourcePath` to `destinationPath`; an existing target file is an error.
    static bool CopyDirectory(const std::string& sourcePath, const std::string& destinationPath);
    /// The same, skipping files that cannot be copied (existing ones included).
    static void SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath);
    /// Moves the file `path` to `newName` when it exists.
    static bool ChangeFileName(const std::string& path, const std::string& newName);

    // --- names ---

    /// The name without its extension (unchanged when it has none).
    static std::string RemoveExpandName(const std::string& name);
    /// The extension with its dot ("" when none).
    static std::string GetExpandName(const std::string& name);
    /// The file name of a path.
    static std::string GetFileNameByPath(const std::string& path);
    /// The part after the last "/".
    static std::string GetFileNameByString(const std::string& path);
    /// The part before the last "/", "" when there is none.
    static std::string GetUpperPath(const std::string& path);

    // --- text encodings ---

    /// Rewrites the text of `sourceFile` (read in its detected encoding) in `targetEncoding` into
    /// `destFile`, or back into `sourceFile` when `destFile` is empty. UTF-16 is written with its byte
    /// order mark, UTF-8 without.
    static bool ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                    Encoding targetEncoding);
    /// UTF-8 when the whole file is UTF-8 or starts EF BB BF; big-endian UTF-16 for FE FF 00; little-endian
    /// for FF FE 41; otherwise `Default`.
    static Encoding GetEncodingType(const std::string& file_name);
    /// Whether `data` is a sequence of UTF-8 characters of one to six bytes (lead and continuation bytes
    /// only). Data ending inside a character logs the error "非预期的byte格式" and is not UTF-8.
    static bool IsUTF8Bytes(std::span<const uint8_t> data);

    // --- walks ---

    /// Calls `handle(filePath)` for each file below `path` whose name ends in "." + `expandName` (every
    /// file without one), files of a folder before its sub-folders, in name order. An exception from
    /// `handle` is logged ("RecursionFileExecute Error :" + path + " Exception:" + what) and the walk goes on.
    static void RecursionFileExecute(const std::string& path, const std::optional<std::string>& expandName,
                                     const std::function<void(const std::string& filePath)>& handle);
    /// Every file below `path` whose name passes `ExpandFilter`, in walk order.
    static std::vector<std::string> GetAllFileNamesByPath(const std::string& path,
                                                          const std::optional<std::vector<std::string>>& expandNames);
    /// True without a list; with an empty list, true when `name` has no "."; otherwise true when it
    /// ends in "." + one of the extensions.
    static bool ExpandFilter(const std::string& name, const std::optional<std::vector<std::string>>& expandNames);
};

}  // namespace game
