/*
 * Keeps the validator of a partial download in a small text file beside it, one "Key: value" line
 * per known fact. Write and Read apply the same test to values, so what one stores the other
 * accepts. ifRange and Matches work on the fields alone and touch no file.
 */
#include "game/toolkit/download/PartialValidator.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace game {

namespace {

// A stored value becomes a request header: one line, no control characters, a sane length.
bool usable(const std::string& value) {
    // An empty value passes, which lets Write accept a validator with only some fields set;
    // exactly 1024 bytes still passes.
    if (value.size() > 1024) return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative numbers and refused as
    // control characters.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

std::string PartialValidator::ifRange() const {
    // rfind at position 0 can only match at the start, so this is a prefix test: W/"abc" is passed
    // over and the date is returned, which may be empty.
    if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
    return lastModified;
}

// A field counts only when both sides have it, so two validators with nothing in common match.
// ETags compare as whole strings: W/"a" and "a" differ.
bool PartialValidator::Matches(const PartialValidator& answer) const {
    if (!etag.empty() && !answer.etag.empty() && etag != answer.etag) return false;
    if (!lastModified.empty() && !answer.lastModified.empty() && lastModified != answer.lastModified) return false;
    if (completeLength >= 0 && answer.completeLength >= 0 && completeLength != answer.completeLength) return false;
    return true;
}

std::string PartialValidator::PathFor(const std::string& partialPath) { return partialPath + ".validator"; }

std::optional<PartialValidator> PartialValidator::Read(const std::string& partialPath) {
    std::ifstream in(PathFor(partialPath), std::ios::binary);
    if (!in) return std::nullopt;
    PartialValidator v;
    std::string line;
    int lines = 0;
    // Write produces at most three lines; the bound of eight stops the reading early when the file
    // is something else.
    while (std::getline(in, line) && ++lines <= 8) {
        // Splits at the first ": " only, so a value may contain that pair itself. Lines without it
        // are skipped, and a repeated key keeps its last value.
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 2);
        if (!usable(value)) return std::nullopt;
        if (key == "ETag") {
            v.etag = value;
        } else if (key == "Last-Modified") {
            v.lastModified = value;
        } else if (key == "Length") {
            int64_t n = -1;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole value must be one number: "12x", "-1" and a number too large for 64 bits
            // each discard the stored validator altogether.
            if (ec != std::errc() || end != value.data() + value.size() || n < 0) return std::nullopt;
            v.completeLength = n;
        }
    }
    if (v.empty()) return std::nullopt;
    return v;
}

bool PartialValidator::Write(const std::string& partialPath, const PartialValidator& validator, std::string& error) {
    const std::string path = PathFor(partialPath);
    // With nothing fit to store, the old file goes too, since it would describe earlier bytes.
    // This counts as success.
    if (validator.empty() || !usable(validator.etag) || !usable(validator.lastModified)) {
        Remove(partialPath);
        return true;
    }
    std::ostringstream text;
    if (!validator.etag.empty()) text << "ETag: " << validator.etag << "\n";
    if (!validator.lastModified.empty()) text << "Last-Modified: " << validator.lastModified << "\n";
    if (validator.completeLength >= 0) text << "Length: " << validator.completeLength << "\n";
    // Written aside and renamed: a crash leaves the old validator or the new one, never half of one.
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text.str();
        // Closed before the test, because buffered text may only reach the disk, and fail, at the
        // close.
        out.close();
        if (!out) {
            error = "cannot write " + fresh + ": " + std::strerror(errno);
            ::unlink(fresh.c_str());
            return false;
        }
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        error = "cannot move " + fresh + " to " + path + ": " + std::strerror(errno);
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

// The result of unlink is ignored, so removing a validator that does not exist is no error.
void PartialValidator::Remove(const std::string& partialPath) { ::unlink(PathFor(partialPath).c_str()); }

}  // namespace game
