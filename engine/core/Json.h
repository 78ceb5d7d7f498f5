#pragma once
// The one way outside JSON enters the engine and the game: a parse with a nesting limit. nlohmann's
// parser is iterative, but `dump()`, `ordered_json` copies and comparisons recurse once per level, so
// a deep document that parses fine can still overflow the stack later. Parsing stops at the limit and
// the error names the source and the depth.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// Nesting depth (objects and arrays) that outside JSON may reach. Scene files, bundle manifests,
/// records and server answers stay far below it.
inline constexpr int kMaxJsonDepth = 256;

namespace detail {

// Wraps the DOM builder and refuses to open a container past the limit.
template <class BasicJson> class DepthLimitedSax {
public:
    DepthLimitedSax(BasicJson& root, int maxDepth) : dom_(root, false), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(typename BasicJson::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(typename BasicJson::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(typename BasicJson::number_float_t v, const typename BasicJson::string_t& s) {
        return dom_.number_float(v, s);
    }
    bool string(typename BasicJson::string_t& v) { return dom_.string(v); }
    bool binary(typename BasicJson::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
    bool key(typename BasicJson::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> from "parse error"
        if (auto p = what.find("] "); p != std::string::npos) what.erase(0, p + 2);
        error = what;
        return false;
    }

    std::string error;
    bool tooDeep = false;

private:
    bool open() {
        if (++depth_ > maxDepth_) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    nlohmann::detail::json_sax_dom_parser<BasicJson> dom_;
    int maxDepth_;
    int depth_ = 0;
};

}  // namespace detail

/// Parses `text` into `*out`. On failure `*out` is null and `*error` (when given) reads
/// "<source>: invalid JSON: ..." or "<source>: JSON nested deeper than <limit> levels".
template <class BasicJson = nlohmann::json>
bool ParseJson(std::string_view text, const std::string& source, BasicJson* out, std::string* error = nullptr,
               int maxDepth = kMaxJsonDepth) {
    BasicJson result;
    detail::DepthLimitedSax<BasicJson> sax(result, maxDepth);
    const bool ok = BasicJson::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true);
    if (!ok) {
        if (error) {
            if (sax.tooDeep) *error = source + ": JSON nested deeper than " + std::to_string(maxDepth) + " levels";
            else *error = source + ": invalid JSON: " + (sax.error.empty() ? "unexpected input" : sax.error);
        }
        // The partial tree may itself be deep; it is freed here, by the library's iterative destructor.
        *out = BasicJson();
        return false;
    }
    *out = std::move(result);
    return true;
}

}  // namespace engine
