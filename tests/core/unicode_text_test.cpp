#include "core/unicode_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "folding_cases_json.h"

#include <string>

namespace kavri {
namespace {

TEST(unicode_text, validates_utf8) {
    struct example {
        std::string text;
        bool valid;
    };
    const example examples[] = {
        {"", true},
        {"plain ascii", true},
        {"r\xC3\xA9sum\xC3\xA9", true},          // résumé
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},      // 日本
        {"\xF0\x9F\x98\x80", true},              // U+1F600
        {"\xF4\x8F\xBF\xBF", true},              // U+10FFFF
        {"\xC3", false},                         // cut short
        {"\xE6\x97", false},                     // cut short
        {"\xFF", false},                         // never a UTF-8 byte
        {"\x80", false},                         // lone continuation byte
        {"\xC0\xAF", false},                     // overlong "/"
        {"\xE0\x80\xAF", false},                 // overlong "/"
        {"\xED\xA0\x80", false},                 // surrogate U+D800
        {"\xF4\x90\x80\x80", false},             // above U+10FFFF
        {"name\xE9.txt", false},                 // Latin-1 é
        {std::string("a\0b", 3), true},
    };
    for (const auto& [text, valid] : examples) {
        EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
    }
}

TEST(unicode_text, replaces_each_ill_formed_sequence_with_one_replacement_character) {
    struct example {
        std::string bytes;
        std::string text;
    };
    const example examples[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xE6\x97\xA5\xF0\x9F\x98\x80", "\xE6\x97\xA5\xF0\x9F\x98\x80"},  // valid text stays
        {"ok \xFF\xFE end", "ok \uFFFD\uFFFD end"},                            // two bytes, two
        {"cut \xE6\x97", "cut \uFFFD"},                                        // one cut sequence, one
        {"\xE6\x97\xE6\x97\xA5", "\uFFFD\xE6\x97\xA5"},                        // cut, then a whole one
        {"\xC0\xAF", "\uFFFD\uFFFD"},                                           // overlong, byte by byte
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},                                // surrogate
        {"\x80x", "\uFFFDx"},                                                  // lone continuation
        {std::string("a\0\xFF", 3), std::string("a\0\uFFFD", 5)},
    };
    for (const auto& [bytes, text] : examples) {
        EXPECT_EQ(replace_invalid_utf8(bytes), text) << testing::PrintToString(bytes);
        EXPECT_TRUE(is_valid_utf8(replace_invalid_utf8(bytes)));
    }
}

TEST(unicode_text, lower_cases_with_the_full_mapping) {
    struct example {
        std::string text;
        std::string lower;
    };
    const example examples[] = {
        {"", ""},
        {"Annual REPORT.docx", "annual report.docx"},
        {"already lower 123 !?", "already lower 123 !?"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                       // ÉTÉ -> été
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},         // ПРИ -> при
        {"\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBD\x81\xEF\xBD\x82"},         // fullwidth ＡＢ -> ａｂ
        {"\xE2\x84\xAA", "k"},                                            // KELVIN SIGN -> k
        {"\xC4\xB0", "i\xCC\x87"},                                        // İ -> i + combining dot (grows)
        {"I", "i"},                                                       // root locale: no dotless ı
        {"\xE3\x83\xAC\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88",
         "\xE3\x83\xAC\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88"}, // レポート
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xcf\x82"}, // ΟΔΟΣ -> οδος with final sigma
    };
    for (const auto& [text, lower] : examples) {
        EXPECT_EQ(to_lower_full(text), lower) << text;
    }
}

// The table of folding cases the page's tests read too.
TEST(unicode_text, folds_as_the_shared_table_says) {
    const auto cases = nlohmann::json::parse(folding_cases_json);
    ASSERT_FALSE(cases.at("folds").empty());
    for (const auto& pair : cases.at("folds")) {
        const auto text = pair.at(0).get<std::string>();
        EXPECT_EQ(fold_for_matching(text), pair.at(1).get<std::string>()) << text;
    }
    for (const auto& pair : cases.at("distinct")) {
        const auto a = pair.at(0).get<std::string>();
        const auto b = pair.at(1).get<std::string>();
        EXPECT_NE(fold_for_matching(a), fold_for_matching(b)) << a << " " << b;
    }
}

TEST(unicode_text, folds_long_texts_and_texts_that_are_not_utf8) {
    std::string text;
    std::string folded;
    for (int i = 0; i < 1000; ++i) {
        text += "\uFF76\uFF9E\u3392"; // ｶﾞ㎒
        folded += "\u304Cmhz"; // がmhz
    }
    EXPECT_EQ(fold_for_matching(text), folded);
    // Not UTF-8: lower-cased as before, never thrown over.
    EXPECT_EQ(fold_for_matching("AB\xFF"), to_lower_full("AB\xFF"));
}

TEST(unicode_text, lower_cases_a_long_text_that_grows) {
    std::string text;
    std::string lower;
    for (int i = 0; i < 1000; ++i) {
        text += "\xC4\xB0";
        lower += "i\xCC\x87";
    }
    EXPECT_EQ(to_lower_full(text), lower);
}

TEST(unicode_text, blank_means_empty_or_white_space_only) {
    struct example {
        std::string text;
        bool blank;
    };
    const example examples[] = {
        {"", true},
        {" ", true},
        {"\t \r\n\v\f", true},
        {"\xE3\x80\x80", true}, // U+3000 ideographic space
        {" \xE3\x80\x80\t", true},
        {"\xC2\xA0", true}, // U+00A0 no-break space
        {"\xC2\x85", true}, // U+0085 next line
        {"\xE2\x80\xA8", true}, // U+2028 line separator
        {"\xE2\x80\x83", true}, // U+2003 em space
        {"\xE2\x80\x8B", false}, // U+200B zero width space has no White_Space
        {"\xEF\xBB\xBF", false}, // U+FEFF byte-order mark
        {" a ", false},
        {"\xE3\x80\x80x", false},
        {"\xFF", false},
    };
    for (const auto& [text, blank] : examples) {
        EXPECT_EQ(is_blank(text), blank) << testing::PrintToString(text);
    }
}

} // namespace
} // namespace kavri
