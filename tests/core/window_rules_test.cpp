/*
 * Checks the rule that hides windows over its whole input space, and the title lookup on small
 * literal lists. The lookup's result is a zero-based index into the list, or nullopt. Equality
 * ranks above a prefix and a prefix above a suffix, whatever the list order; within one rank the
 * earliest title wins.
 */
#include "core/window_rules.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(window_rules, only_a_foreign_taskbar_window_is_listed) {
    // Every combination of the three facts: any one of them hides the window.
    for (int bits = 0; bits < 8; ++bits) {
        // Each bit of the counter sets one field: 5 gives a dock window that is also our own.
        const WindowFacts facts{
            .dock_or_desktop = (bits & 1) != 0, .skip_taskbar = (bits & 2) != 0, .own = (bits & 4) != 0};
        EXPECT_EQ(is_listed_window(facts), bits == 0) << bits;
    }
}

TEST(window_rules, exact_title_beats_earlier_prefix_and_suffix) {
    // The weaker matches come first, a suffix at 0 and a prefix at 1, so returning the first hit
    // would fail here.
    const std::vector<std::string> titles{"notes - Editor", "Editor Help", "editor"};
    EXPECT_EQ(match_window_title(titles, "Editor"), 2u);
}

TEST(window_rules, prefix_beats_earlier_suffix) {
    const std::vector<std::string> titles{"My Editor", "Editor - notes.txt", "Editor - other"};
    EXPECT_EQ(match_window_title(titles, "EDITOR"), 1u);
}

TEST(window_rules, suffix_when_nothing_else_matches) {
    const std::vector<std::string> titles{"mail", "notes.txt - Mousepad", "plan - mousepad"};
    EXPECT_EQ(match_window_title(titles, "mousepad"), 1u);
}

TEST(window_rules, no_match_for_a_name_only_inside_a_title_or_an_empty_name) {
    // The empty title would equal an empty name, yet the expected answer is still no match.
    const std::vector<std::string> titles{"a Firefox b", "", "Firefox"};
    EXPECT_EQ(match_window_title({"a Firefox b"}, "Firefox"), std::nullopt);
    EXPECT_EQ(match_window_title(titles, ""), std::nullopt);
    EXPECT_EQ(match_window_title({}, "Firefox"), std::nullopt);
}

TEST(window_rules, case_is_ignored_beyond_ascii) {
    EXPECT_EQ(match_window_title({"other", "ÜBERSICHT – Straße"}, "übersicht"), 1u);
    EXPECT_EQ(match_window_title({"ΣΟΦΙΑ"}, "σοφια"), 0u);
}

TEST(window_rules, quotes_and_shell_syntax_are_plain_text) {
    const std::vector<std::string> titles{"Tom's App", "$(rm -rf ~); 'x' \"y\"", "‘curly’ app"};
    EXPECT_EQ(match_window_title(titles, "tom's app"), 0u);
    EXPECT_EQ(match_window_title(titles, "$(rm -rf ~); 'x' \"y\""), 1u);
    EXPECT_EQ(match_window_title(titles, "‘curly’"), 2u);
    EXPECT_EQ(match_window_title(titles, "*"), std::nullopt);
}

} // namespace
} // namespace kavri
