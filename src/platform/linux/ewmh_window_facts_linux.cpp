#include "platform/linux/ewmh_window_facts_linux.h"

#include <algorithm>
#include <string_view>

namespace kavri::platform {

namespace {

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

} // namespace

WindowFacts ewmh_window_facts(const std::vector<std::string>& types, const std::vector<std::string>& states,
                              bool own) {
    // The first type the window manager understands wins, but any dock or
    // desktop type in the list marks the window as such.
    return WindowFacts{
        .dock_or_desktop =
            contains(types, "_NET_WM_WINDOW_TYPE_DOCK") || contains(types, "_NET_WM_WINDOW_TYPE_DESKTOP"),
        .skip_taskbar = contains(states, "_NET_WM_STATE_SKIP_TASKBAR"),
        .own = own,
    };
}

} // namespace kavri::platform
