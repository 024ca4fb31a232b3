/*
 * Lists the null desktop's windows that pass is_listed_window, and records which window an
 * activation picks, first by id and then by title.
 */
#include "platform/window_list.h"

#include "core/window_rules.h"
#include "platform/null/desktop_state_null.h"

#include <algorithm>

namespace kavri::platform {

std::expected<std::vector<OpenWindowInfo>, std::string> list_open_windows() {
    std::vector<OpenWindowInfo> listed;
    for (const auto& window : null_desktop().windows)
        if (is_listed_window(window.facts)) listed.push_back(window.info);
    return listed;
}

void activate_window(std::uint32_t id, std::string_view app_name) {
    auto& desktop = null_desktop();
    // An id matches unlisted windows too; only the title search is limited to listed ones.
    if (std::ranges::any_of(desktop.windows, [&](const NullWindow& w) { return w.info.id == id; })) {
        desktop.activated.push_back(id);
        return;
    }
    // list_open_windows returns no error here, so value() cannot throw.
    const auto listed = list_open_windows().value();
    std::vector<std::string> titles;
    titles.reserve(listed.size());
    // Same order as `listed`, so an index into one fits the other.
    for (const auto& w : listed) titles.push_back(w.title);
    if (auto i = match_window_title(titles, app_name)) desktop.activated.push_back(listed[*i].id);
}

} // namespace kavri::platform
