// Any bytes as a clipboard owner's text, in either encoding: the result is
// valid UTF-8, valid UTF-8 comes through unchanged, a repaired text needs
// no further repair, and Latin-1 keeps one character per byte.
#include "core/clipboard_history.h"
#include "core/unicode_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using kavri::ClipboardEncoding;

    const std::string utf8 = kavri::decode_clipboard_text(bytes, ClipboardEncoding::utf8);
    if (!kavri::is_valid_utf8(utf8)) __builtin_trap();
    if (kavri::is_valid_utf8(bytes) && utf8 != bytes) __builtin_trap();
    if (kavri::decode_clipboard_text(utf8, ClipboardEncoding::utf8) != utf8) __builtin_trap();

    const std::string latin1 = kavri::decode_clipboard_text(bytes, ClipboardEncoding::latin1);
    if (!kavri::is_valid_utf8(latin1)) __builtin_trap();
    if (code_points(latin1) != bytes.size()) __builtin_trap();
    return 0;
}
