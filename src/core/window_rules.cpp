#include "core/window_rules.h"

#include "core/unicode_text.h"

namespace kavri {

bool is_listed_window(const WindowFacts& facts) {
    return !facts.own && !facts.dock_or_desktop && !facts.skip_taskbar;
}

std::optional<std::size_t> match_window_title(const std::vector<std::string>& titles, std::string_view app_name) {
    if (app_name.empty()) return std::nullopt;
    const std::string name = to_lower_full(app_name);
    std::vector<std::string> lowered;
    lowered.reserve(titles.size());
    for (const auto& title : titles) lowered.push_back(to_lower_full(title));

    auto first = [&](auto matches) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < lowered.size(); ++i)
            if (matches(std::string_view(lowered[i]))) return i;
        return std::nullopt;
    };
    if (auto i = first([&](std::string_view t) { return t == name; })) return i;
    if (auto i = first([&](std::string_view t) { return t.starts_with(name); })) return i;
    return first([&](std::string_view t) { return t.ends_with(name); });
}

} // namespace kavri
