/*
 * Pins down the conversions between UTF-8 and UTF-16 in both directions. Two tables of
 * hand-encoded text cover well-formed and ill-formed input, and a sweep over the code space then
 * checks the round trip. The three tests share no state and can run in any order.
 */
#include "platform/files/win32/wide_text_win32.h"

#include "core/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

// Each ill-formed UTF-8 sequence is one U+FFFD, exactly as the core repairs
// text elsewhere; nothing is dropped around it.
TEST(win32_wide_text, utf8_becomes_utf16_and_ill_formed_sequences_one_replacement_each) {
    // Texts holding a NUL are built with an explicit length, since a bare literal would end at the
    // NUL. Literals are split before "b" because a hex escape would take it as one more digit.
    const struct {
        std::string utf8;
        std::wstring wide;
    } examples[] = {
        {"", L""},
        {"plain ASCII\t\n", L"plain ASCII\t\n"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"\xC3\xA9t\xC3\xA9", L"\x00E9t\x00E9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", L"\x65E5\x672C\x8A9E"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},                        // beyond the BMP: a pair
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", L"\xFFFF\xDBFF\xDFFF"},      // the last code points
        {"a\xE6\x97"
         "b",
         L"a\xFFFD"
         "b"},                             // cut short: one
        {"\xC0\xAF", L"\xFFFD\xFFFD"},                                // overlong: two
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},                      // an encoded surrogate
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},            // above U+10FFFF
        {"\xFF\xFE", L"\xFFFD\xFFFD"},
        {"\xF0\x9F\x98", L"\xFFFD"},                                  // cut at the end
    };
    for (const auto& e : examples) {
        EXPECT_EQ(wide_from_utf8(e.utf8), e.wide) << ::testing::PrintToString(e.utf8);
        // The wide text holds no unpaired surrogate by now, so the way back changes nothing and
        // any difference from the core's repair comes from the first step.
        EXPECT_EQ(utf8_from_wide(wide_from_utf8(e.utf8)), replace_invalid_utf8(e.utf8))
            << "the same repair as the core's: " << ::testing::PrintToString(e.utf8);
    }
}

TEST(win32_wide_text, utf16_becomes_utf8_and_unpaired_surrogates_a_replacement_or_kept_visibly_ill_formed) {
    // Together these two units encode U+1F600: 0x10000 + (0x3D << 10) + 0x200.
    const wchar_t lead = wchar_t(0xD83D);
    const wchar_t trail = wchar_t(0xDE00);
    const struct {
        std::wstring wide;
        std::string utf8;
        // An unpaired surrogate keeps its value here as three bytes, so 0xD83D gives ED A0 BD,
        // where the utf8 column has EF BF BD.
        std::string wtf8;
    } examples[] = {
        {L"", "", ""},
        {L"C:\\Users\\\x30E6\x30FC\x30B6\x30FC", "C:\\Users\\\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC",
         "C:\\Users\\\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC"},
        {{lead, trail}, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {{L'a', lead, L'b'},
         "a\xEF\xBF\xBD"
         "b",
         "a\xED\xA0\xBD"
         "b"},          // a lead alone
        {{L'a', trail}, "a\xEF\xBF\xBD", "a\xED\xB8\x80"},                       // a trail alone
        {{trail, lead}, "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB8\x80\xED\xA0\xBD"}, // the wrong order
        {{lead, lead, trail}, "\xEF\xBF\xBD\xF0\x9F\x98\x80", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {{lead}, "\xEF\xBF\xBD", "\xED\xA0\xBD"},                                // at the end
    };
    for (const auto& e : examples) {
        EXPECT_EQ(utf8_from_wide(e.wide), e.utf8) << e.utf8;
        EXPECT_EQ(wtf8_from_wide(e.wide), e.wtf8) << e.wtf8;
        EXPECT_TRUE(is_valid_utf8(utf8_from_wide(e.wide)));
        // The two expected columns differ only in the rows with an unpaired surrogate.
        EXPECT_EQ(is_valid_utf8(wtf8_from_wide(e.wide)), e.utf8 == e.wtf8)
            << "ill-formed exactly when the text was";
    }
}

TEST(win32_wide_text, every_code_point_comes_back_unchanged) {
    std::string all;
    // Steps by 1 up to 0x800, then by 97 (0x800, 0x861, 0x8C2). As 97 is odd, the low six bits
    // still run through all 64 values.
    for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
        // Surrogates have no well-formed UTF-8, so one of them would fail the validity check
        // below.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x80) {
            all += static_cast<char>(c);
        } else if (c < 0x800) {
            all += static_cast<char>(0xC0 | (c >> 6));
            all += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            all += static_cast<char>(0xE0 | (c >> 12));
            all += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            all += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80.
            all += static_cast<char>(0xF0 | (c >> 18));
            all += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            all += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            all += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Stops here if the encoder above went wrong, as the comparisons below rely on its output.
    ASSERT_TRUE(is_valid_utf8(all));
    const std::wstring wide = wide_from_utf8(all);
    EXPECT_EQ(utf8_from_wide(wide), all);
    EXPECT_EQ(wtf8_from_wide(wide), all);
}

} // namespace
} // namespace kavri
