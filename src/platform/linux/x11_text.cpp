/*
 * Turns ISO 8859-1 bytes into UTF-8: ASCII is copied, and a higher byte becomes two.
 */
#include "x11_text.h"

namespace kavri::platform {

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // For example, 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace kavri::platform
