#include "window_rules.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(window_rules, which_windows_are_listed) {
    const struct {
        WindowFacts facts;
        bool listed;
    } cases[] = {
        {{{}, {}, false}, true},
        {{{"_NET_WM_WINDOW_TYPE_NORMAL"}, {}, false}, true},
        {{{"_NET_WM_WINDOW_TYPE_DIALOG"}, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_HIDDEN"}, false}, true},
        {{{"_NET_WM_WINDOW_TYPE_DOCK"}, {}, false}, false},
        {{{"_NET_WM_WINDOW_TYPE_DESKTOP"}, {}, false}, false},
        // The first type the window manager understands wins, but any dock
        // or desktop type in the list marks the window as such.
        {{{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"}, {}, false}, false},
        {{{"_NET_WM_WINDOW_TYPE_NORMAL"}, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}, false}, false},
        {{{"_NET_WM_WINDOW_TYPE_NORMAL"}, {"_NET_WM_STATE_SKIP_PAGER"}, false}, true},
        {{{"_NET_WM_WINDOW_TYPE_NORMAL"}, {}, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_listed_window(c.facts), c.listed)
            << testing::PrintToString(c.facts.types) << testing::PrintToString(c.facts.states) << c.facts.own;
}

TEST(window_rules, exact_title_beats_earlier_prefix_and_suffix) {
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
