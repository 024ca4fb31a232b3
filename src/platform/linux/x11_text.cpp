#include "x11_text.h"

#include "unicode_text.h"

namespace kavri::platform {

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string valid_utf8(std::string bytes) {
    if (is_valid_utf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size());
    const std::string_view in(bytes);
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > in.size() || !is_valid_utf8(in.substr(i, length))) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(in.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace kavri::platform
