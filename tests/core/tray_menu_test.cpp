/*
 * Checks the tray menu from both ends: how a snippet list becomes menu items, and how the id of a
 * clicked item leads back to an action. The two halves meet in the ids, where snippet_ and a
 * number stand for a position in the list, so one side cannot change its format without the other.
 * Long lists are cut at tray_snippet_limit and get an extra item for the rest. Ids that match
 * nothing must run nothing.
 */
#include "core/tray_menu.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kavri {
namespace {

Snippet snippet(std::string title) { return Snippet{std::move(title), "content", std::nullopt}; }

TEST(tray_menu, without_snippets_only_open_and_quit) {
    // With no snippets the submenu is left out altogether, not shown empty.
    const std::vector<TrayMenuItem> expected{{"toggle", "開く", {}}, {"quit", "終了", {}}};
    EXPECT_EQ(build_tray_menu({}), expected);
}

TEST(tray_menu, one_submenu_item_per_snippet_in_file_order) {
    // Long enough to show that labels are not shortened. The title used twice shows that ids come
    // from the position, so equal titles can still be told apart.
    const std::string long_title(500, 'x');
    const auto menu = build_tray_menu({snippet("挨拶"), snippet(long_title), snippet("挨拶")});
    // The submenu itself has an empty id, which the last test expects to run no action.
    const std::vector<TrayMenuItem> expected{
        {"toggle", "開く", {}},
        {"",
         "スニペットをコピー",
         {{"snippet_0", "挨拶", {}}, {"snippet_1", long_title, {}}, {"snippet_2", "挨拶", {}}}},
        {"quit", "終了", {}},
    };
    EXPECT_EQ(menu, expected);
}

TEST(tray_menu, ids_count_past_nine_without_leading_zeros) {
    const auto menu = build_tray_menu(std::vector<Snippet>(12, snippet("t")));
    ASSERT_EQ(menu.size(), 3u);
    ASSERT_EQ(menu[1].children.size(), 12u);
    EXPECT_EQ(menu[1].children[10].id, "snippet_10");
    EXPECT_EQ(menu[1].children[11].id, "snippet_11");
}

// Past the limit the submenu keeps the first snippets, each at its own
// position, and ends with the item that opens the launcher on them all.
TEST(tray_menu, a_long_list_is_cut_at_the_limit_with_one_item_for_all_snippets) {
    // The cases sit on both sides of the edge: exactly at the limit there is no extra item, and
    // one more snippet brings it in while the number listed stays the same.
    const struct {
        std::size_t snippets;
        std::size_t listed;
        bool all_item;
    } cases[] = {
        {99, 99, false},
        {tray_snippet_limit, tray_snippet_limit, false},
        {tray_snippet_limit + 1, tray_snippet_limit, true},
        {100'000, tray_snippet_limit, true},
    };
    for (const auto& c : cases) {
        std::vector<Snippet> list;
        // Appended: `"t" + std::to_string(n)` trips GCC 12's false -Wrestrict at -O3 (bug 105329).
        for (std::size_t n = 0; n < c.snippets; ++n)
            list.push_back(snippet(std::string("t").append(std::to_string(n))));
        const auto menu = build_tray_menu(list);
        ASSERT_EQ(menu.size(), 3u) << c.snippets;
        const auto& items = menu[1].children;
        // The extra item comes on top of the limit and does not take the place of a snippet.
        ASSERT_EQ(items.size(), c.listed + (c.all_item ? 1 : 0)) << c.snippets;
        for (std::size_t n = 0; n < c.listed; ++n) {
            EXPECT_EQ(items[n].id, "snippet_" + std::to_string(n)) << c.snippets;
            EXPECT_EQ(items[n].label, std::string("t").append(std::to_string(n))) << c.snippets;
        }
        if (c.all_item) {
            EXPECT_EQ(items.back(), (TrayMenuItem{"all_snippets", "すべてのスニペット…", {}}));
        }
    }
}

TEST(tray_menu, snippet_position_of_clicked_ids) {
    // Taken from the type, so the largest position that fits is tested whatever the width of
    // size_t.
    const std::string max = std::to_string(std::numeric_limits<std::size_t>::max());
    // One plus sign and leading zeros are accepted, so snippet_+3 gives 3 and snippet_007 gives 7.
    // Past that the rest of the id must be ASCII digits alone and fit size_t: 18446744073709551616
    // is 2 to the 64th, one more than 64 bits hold, and must give nothing rather than wrap round
    // to 0.
    const struct {
        std::string id;
        std::optional<std::size_t> position;
    } cases[] = {
        {"snippet_0", 0},
        {"snippet_7", 7},
        {"snippet_+3", 3},
        {"snippet_007", 7},
        {"snippet_" + max, std::numeric_limits<std::size_t>::max()},
        {"snippet_" + max + "0", std::nullopt}, // overflow
        {"snippet_18446744073709551616", std::nullopt},
        {"snippet_", std::nullopt},
        {"snippet_+", std::nullopt},
        {"snippet_++1", std::nullopt},
        {"snippet_-1", std::nullopt},
        {"snippet_ 1", std::nullopt},
        {"snippet_1 ", std::nullopt},
        {"snippet_1a", std::nullopt},
        {"snippet_0x1", std::nullopt},
        {"snippet_１", std::nullopt}, // a full-width digit
        {"Snippet_1", std::nullopt},
        {"snippet1", std::nullopt},
        {"toggle", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(snippet_position(c.id), c.position) << c.id;
}

TEST(tray_menu, each_item_runs_its_own_action_and_unknown_ids_run_none) {
    // The id snippet_+12 must reach the copy action as 12, and near misses such as "quit " with a
    // space must not run anything.
    const struct {
        std::string id;
        std::string ran;
    } cases[] = {
        {"toggle", "toggle"},    {"quit", "quit"}, {"snippet_0", "copy 0"}, {"snippet_+12", "copy 12"},
        {"all_snippets", "all"}, {"Toggle", ""},   {"quit ", ""},           {"snippet_x", ""},
        {"all_snippets_", ""},   {"", ""},
    };
    for (const auto& c : cases) {
        std::string ran;
        // The actions are given by position: toggle, copy, quit, all. Three of them take no
        // argument, so the compiler would not notice two being swapped; the words they add would.
        // Adding to the text instead of setting it also shows an action that runs twice.
        const TrayActions actions{
            [&] { ran += "toggle"; },
            [&](std::size_t position) { ran += "copy " + std::to_string(position); },
            [&] { ran += "quit"; },
            [&] { ran += "all"; },
        };
        run_tray_menu_item(c.id, actions);
        EXPECT_EQ(ran, c.ran) << c.id;
    }
}

} // namespace
} // namespace kavri
