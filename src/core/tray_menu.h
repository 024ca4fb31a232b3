// The tray menu as data: what it shows for a snippet list, and what each
// item does when it is chosen.
#pragma once

#include "core/snippets.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

struct TrayMenuItem {
    std::string id; // empty for a submenu
    std::string label;
    std::vector<TrayMenuItem> children; // a submenu when not empty

    bool operator==(const TrayMenuItem&) const = default;
};

inline constexpr std::string_view tray_toggle_id = "toggle";
inline constexpr std::string_view tray_quit_id = "quit";
inline constexpr std::string_view snippet_item_prefix = "snippet_";
inline constexpr std::string_view tray_all_snippets_id = "all_snippets";

/// The most snippets the tray's submenu lists. A menu is read by eye and
/// built by the toolkit item by item, and tray hosts copy it whole over the
/// bus: a few thousand items freeze the program and overflow the screen,
/// while a hundred open at once and still fit a scrolling menu.
inline constexpr std::size_t tray_snippet_limit = 100;

/// "開く", then "スニペットをコピー" with one item per snippet (only when there
/// is one), then "終了". Labels are the titles as stored, never shortened.
/// Past tray_snippet_limit snippets the submenu holds the first ones in the
/// file's order and ends with "すべてのスニペット…", which opens the launcher
/// on its Snippets tab.
std::vector<TrayMenuItem> build_tray_menu(const std::vector<Snippet>& snippets);

/// The position named by a "snippet_N" id: N in decimal, one optional
/// leading "+". nullopt for any other id, an empty or non-digit rest, or a
/// number too large for std::size_t.
std::optional<std::size_t> snippet_position(std::string_view item_id);

/// What the tray can ask of the program.
struct TrayActions {
    std::function<void()> toggle_window;
    /// `position` counts the snippets of the file as it is at the click.
    std::function<void(std::size_t position)> copy_snippet;
    std::function<void()> quit;
    /// Shows the launcher on the Snippets tab.
    std::function<void()> show_all_snippets;
};

/// Runs the action of the menu item `item_id`: "toggle", "quit",
/// "all_snippets" or a "snippet_N" id; any other id does nothing.
void run_tray_menu_item(std::string_view item_id, const TrayActions& actions);

} // namespace kavri
