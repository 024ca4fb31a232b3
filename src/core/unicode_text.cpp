#include "core/unicode_text.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "core/log.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kavri {
namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One case map for the root locale, so the result does not depend on the
// user's language (no Turkish dotless i, no Lithuanian dot rules).
const UCaseMap* root_case_map() {
    struct Closer {
        void operator()(UCaseMap* map) const { ucasemap_close(map); }
    };
    static const std::unique_ptr<UCaseMap, Closer> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, Closer>(ucasemap_open("", 0, &status));
    }();
    return map.get();
}

} // namespace

bool is_valid_utf8(std::string_view text) {
    if (is_ascii(text)) return true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        // Rejects overlong forms, surrogates and values above U+10FFFF.
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::string text;
    text.reserve(bytes.size() + 8);
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT_OR_FFFD(data, offset, length, c);
        std::uint8_t encoded[U8_MAX_LENGTH];
        std::int32_t size = 0;
        U8_APPEND_UNSAFE(encoded, size, c);
        text.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    }
    return text;
}

std::string to_lower_full(std::string_view utf8) {
    if (is_ascii(utf8)) {
        std::string lower(utf8);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return lower;
    }
    // Lower-casing can grow the text (U+0130 becomes two characters), so
    // start with some room and retry once with the exact size ICU reports.
    std::string lower(utf8.size() + utf8.size() / 2 + 4, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t written =
            ucasemap_utf8ToLower(root_case_map(), lower.data(), static_cast<std::int32_t>(lower.size()),
                                 utf8.data(), static_cast<std::int32_t>(utf8.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            lower.assign(static_cast<std::size_t>(written), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(utf8);
        lower.resize(static_cast<std::size_t>(written));
        return lower;
    }
    return std::string(utf8);
}

namespace {

// Runs one ICU conversion into a buffer that grows once to the size ICU
// asks for; false when ICU fails.
template <typename Convert>
bool convert(std::u16string& out, std::size_t guess, Convert&& run) {
    out.assign(guess, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t written = run(out.data(), static_cast<std::int32_t>(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(written), u'\0');
            continue;
        }
        if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
        out.resize(static_cast<std::size_t>(written));
        return true;
    }
    return false;
}

const UNormalizer2* nfkc() {
    static const UNormalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* n = unorm2_getNFKCInstance(&status);
        if (U_FAILURE(status)) {
            log_error(std::string("NFKC normalisation is not available (") + u_errorName(status) +
                      "): names are matched lower-cased only");
            return static_cast<const UNormalizer2*>(nullptr);
        }
        return n;
    }();
    return instance;
}

} // namespace

std::string fold_for_matching(std::string_view utf8) {
    if (is_ascii(utf8)) return to_lower_full(utf8);
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::u16string text;
    if (!convert(text, utf8.size(), [&](UChar* out, std::int32_t size, UErrorCode* status) {
            std::int32_t written = 0;
            u_strFromUTF8(out, size, &written, utf8.data(), length, status);
            return written;
        })) {
        return to_lower_full(utf8);
    }
    if (const UNormalizer2* n = nfkc()) {
        std::u16string normal;
        if (convert(normal, text.size() + 8, [&](UChar* out, std::int32_t size, UErrorCode* status) {
                return unorm2_normalize(n, text.data(), static_cast<std::int32_t>(text.size()), out, size, status);
            })) {
            text = std::move(normal);
        }
    }
    std::u16string lower;
    if (convert(lower, text.size() + 8, [&](UChar* out, std::int32_t size, UErrorCode* status) {
            return u_strToLower(out, size, text.data(), static_cast<std::int32_t>(text.size()), "", status);
        })) {
        text = std::move(lower);
    }
    // Katakana with a hiragana of their own (ァ to ヶ) sit 0x60 above it.
    for (char16_t& c : text) {
        if (c >= u'\u30A1' && c <= u'\u30F6') c = static_cast<char16_t>(c - 0x60);
    }
    std::string out(text.size() * 3, '\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t written = 0;
    u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &written, text.data(),
                static_cast<std::int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return to_lower_full(utf8);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

bool is_blank(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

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

} // namespace kavri
