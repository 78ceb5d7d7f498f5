/*
 * Parses the Range header of a request and the Content-Range header of a response. Both parsers
 * trim blanks, match the unit without regard to case, split on the separators and leave the
 * numbers to parseNumber. They differ on bad input: a malformed Range falls back to the whole
 * resource, while a malformed Content-Range gives nothing.
 */
#include "engine/net/ByteRange.h"

#include <charconv>
#include <limits>

namespace engine {
namespace {

// Returns a view into the same characters, so the header text must outlive the result.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits only: from_chars alone would accept a sign and stop early on garbage.
bool parseNumber(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // With signs and garbage already ruled out, what can still fail here is a number too large for
    // 64 bits.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

ByteRange ByteRange::Parse(std::string_view header, uint64_t size) {
    ByteRange whole;
    header = trim(header);
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size()) return whole;
    for (size_t i = 0; i < unit.size(); ++i) {
        char c = header[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != unit[i]) return whole;
    }
    std::string_view rangeSet = trim(header.substr(unit.size()));
    // Several ranges would need a multipart answer; the whole resource is an allowed reply instead.
    if (rangeSet.find(',') != std::string_view::npos) return whole;
    // The first dash splits the range, so "-200" leaves `from` empty and selects the suffix form.
    size_t dash = rangeSet.find('-');
    if (dash == std::string_view::npos) return whole;
    std::string_view from = trim(rangeSet.substr(0, dash));
    std::string_view to = trim(rangeSet.substr(dash + 1));

    ByteRange r;
    if (from.empty()) {
        uint64_t suffix = 0;
        if (!parseNumber(to, suffix)) return whole;
        // Catching size 0 here keeps size - 1 below from wrapping around.
        if (suffix == 0 || size == 0) {
            r.kind = Kind::Unsatisfiable;
            return r;
        }
        r.kind = Kind::Partial;
        // For 1000 bytes, "-200" gives 800 to 999. A suffix of 1000 or more starts at 0 and is
        // still Partial.
        r.first = suffix >= size ? 0 : size - suffix;
        r.last = size - 1;
        return r;
    }
    uint64_t first = 0;
    if (!parseNumber(from, first)) return whole;
    // An open end such as "500-" keeps this maximum and is cut to the last byte below.
    uint64_t last = std::numeric_limits<uint64_t>::max();
    if (!to.empty()) {
        if (!parseNumber(to, last)) return whole;
        if (last < first) return whole;  // syntactically invalid: the header is ignored
    }
    // Also catches size 0, since first is then never below it, so size - 1 is valid afterwards.
    if (first >= size) {
        r.kind = Kind::Unsatisfiable;
        return r;
    }
    r.kind = Kind::Partial;
    r.first = first;
    // An end past the resource is shortened, not refused: "900-5000" of 1000 bytes gives 900 to
    // 999.
    r.last = last >= size ? size - 1 : last;
    return r;
}

std::optional<ContentRange> ContentRange::Parse(std::string_view header) {
    header = trim(header);
    constexpr std::string_view unit = "bytes ";
    if (header.size() < unit.size()) return std::nullopt;
    for (size_t i = 0; i < unit.size(); ++i) {
        char c = header[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != unit[i]) return std::nullopt;
    }
    std::string_view rest = trim(header.substr(unit.size()));
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view span = trim(rest.substr(0, slash));
    std::string_view total = trim(rest.substr(slash + 1));

    ContentRange r;
    // For "*" the complete length stays absent, which is distinct from a length of 0.
    if (total != "*") {
        uint64_t n = 0;
        if (!parseNumber(total, n)) return std::nullopt;
        r.complete = n;
    }
    if (span == "*") {
        if (!r.complete) return std::nullopt;  // "bytes */*" says nothing
        return r;
    }
    size_t dash = span.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    uint64_t first = 0;
    uint64_t last = 0;
    if (!parseNumber(trim(span.substr(0, dash)), first) || !parseNumber(trim(span.substr(dash + 1)), last))
        return std::nullopt;
    // `last` is inclusive, so with a complete length of 1000 the highest valid value is 999.
    if (last < first || (r.complete && last >= *r.complete)) return std::nullopt;
    r.first = first;
    r.last = last;
    return r;
}

}  // namespace engine
