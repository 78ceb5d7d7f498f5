#pragma once
// Form fields for a web request POST, sent as an "application/x-www-form-urlencoded" body.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class WWWForm {
public:
    /// Appends a field; names may repeat and keep their order.
    void AddField(std::string_view name, std::string_view value);
    void AddField(std::string_view name, int64_t value);

    /// The encoded body: name=value pairs joined by '&', each side percent-encoded, blanks as '+'.
    std::string data() const;
    /// The content type to send with `data()`.
    static constexpr std::string_view contentType = "application/x-www-form-urlencoded";

    /// Percent-encodes one name or value of a form (also right for a URL query value).
    static std::string Escape(std::string_view text);

    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace engine
