#pragma once
// What a partial download `FILE.temp` was fetched under: the server's validator for the file its bytes
// come from (ETag, Last-Modified) and that file's full length, kept beside it in `FILE.temp.validator`.
// A resume sends the validator as "If-Range", so a server whose file changed answers with the whole new
// file; an answer whose validator or length differs anyway proves the partial file belongs to another
// version and it is dropped. Used by both downloaders; any thread (plain file operations).

#include <cstdint>
#include <optional>
#include <string>

namespace game {

struct PartialValidator {
    std::string etag;
    std::string lastModified;
    /// The server's full length for the file; -1 when it was not told.
    int64_t completeLength = -1;

    bool empty() const { return etag.empty() && lastModified.empty() && completeLength < 0; }
    /// The "If-Range" value: a strong ETag, else the date, else "" (a weak ETag never matches a range).
    std::string ifRange() const;
    /// False when `answer` has a validator or a length of the same kind that differs from this one.
    bool Matches(const PartialValidator& answer) const;

    /// `partialPath` + ".validator".
    static std::string PathFor(const std::string& partialPath);
    /// The validator stored for `partialPath`; nothing when there is none or it is unreadable.
    static std::optional<PartialValidator> Read(const std::string& partialPath);
    /// Stores `validator` for `partialPath` (replacing the file as a whole), or removes the stored one
    /// when `validator` is empty. False with `error` set on failure.
    static bool Write(const std::string& partialPath, const PartialValidator& validator, std::string& error);
    /// Removes the stored validator, if any.
    static void Remove(const std::string& partialPath);
};

}  // namespace game
