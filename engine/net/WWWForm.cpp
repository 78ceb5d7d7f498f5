/*
 * Keeps form fields as they were given, in the order added, and escapes them only when data()
 * builds the body.
 */
#include "engine/net/WWWForm.h"

namespace engine {

void WWWForm::AddField(std::string_view name, std::string_view value) {
    fields_.emplace_back(std::string(name), std::string(value));
}

void WWWForm::AddField(std::string_view name, int64_t value) { AddField(name, std::to_string(value)); }

std::string WWWForm::Escape(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a negative char would index outside the table below. Encoding goes
        // byte by byte: '&' (0x26) becomes %26, a UTF-8 é (C3 A9) becomes %C3%A9.
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '*';
        if (plain) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string WWWForm::data() const {
    std::string body;
    for (const auto& [name, value] : fields_) {
        // Works even when the first name is empty, as its '=' is already in the body. ("a b",
        // "1&2") and ("c", "") give a+b=1%262&c=.
        if (!body.empty()) body += '&';
        body += Escape(name);
        body += '=';
        body += Escape(value);
    }
    return body;
}

}  // namespace engine
