#include "platform/files/win32/wide_text_win32.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace kavri {
namespace {

static_assert(sizeof(wchar_t) == 2, "the Win32 calls take UTF-16");

void append_utf8(std::string& out, std::uint32_t c) {
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t size = 0;
    U8_APPEND_UNSAFE(encoded, size, c);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
}

// An unpaired surrogate becomes U+FFFD, or, when kept, is encoded like any
// other code point, which makes ill-formed UTF-8.
std::string from_wide(std::wstring_view text, bool keep_lone_surrogates) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint16_t>(text[i]);
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (!U16_IS_SURROGATE(unit)) {
            append_utf8(out, unit);
        } else if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            append_utf8(out, static_cast<std::uint32_t>(U16_GET_SUPPLEMENTARY(unit, text[i + 1])));
            ++i;
        } else {
            append_utf8(out, keep_lone_surrogates ? unit : 0xFFFDu);
        }
    }
    return out;
}

} // namespace

std::wstring wide_from_utf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        if (bytes[offset] < 0x80) {
            out.push_back(static_cast<wchar_t>(bytes[offset++]));
            continue;
        }
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, offset, length, c);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<wchar_t>(c));
        } else {
            out.push_back(static_cast<wchar_t>(U16_LEAD(c)));
            out.push_back(static_cast<wchar_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string utf8_from_wide(std::wstring_view text) { return from_wide(text, false); }

std::string wtf8_from_wide(std::wstring_view text) { return from_wide(text, true); }

} // namespace kavri
