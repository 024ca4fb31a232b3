#include "core/tray_menu.h"

#include <algorithm>
#include <charconv>

namespace kavri {

std::vector<TrayMenuItem> build_tray_menu(const std::vector<Snippet>& snippets) {
    std::vector<TrayMenuItem> menu;
    menu.push_back({std::string(tray_toggle_id), "開く", {}});
    if (!snippets.empty()) {
        TrayMenuItem copy{"", "スニペットをコピー", {}};
        const std::size_t listed = std::min(snippets.size(), tray_snippet_limit);
        copy.children.reserve(listed + 1);
        for (std::size_t n = 0; n < listed; ++n)
            copy.children.push_back({std::string(snippet_item_prefix) + std::to_string(n), snippets[n].title, {}});
        if (snippets.size() > listed)
            copy.children.push_back({std::string(tray_all_snippets_id), "すべてのスニペット…", {}});
        menu.push_back(std::move(copy));
    }
    menu.push_back({std::string(tray_quit_id), "終了", {}});
    return menu;
}

std::optional<std::size_t> snippet_position(std::string_view item_id) {
    if (!item_id.starts_with(snippet_item_prefix)) return std::nullopt;
    std::string_view rest = item_id.substr(snippet_item_prefix.size());
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    // from_chars accepts neither a sign nor white space, so every character
    // left must be a digit for the whole rest to be consumed.
    std::size_t value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc{} || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

void run_tray_menu_item(std::string_view item_id, const TrayActions& actions) {
    if (item_id == tray_toggle_id)
        actions.toggle_window();
    else if (item_id == tray_quit_id)
        actions.quit();
    else if (item_id == tray_all_snippets_id)
        actions.show_all_snippets();
    else if (auto position = snippet_position(item_id))
        actions.copy_snippet(*position);
}

} // namespace kavri
