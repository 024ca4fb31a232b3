// Which desktop windows the Apps tab lists, and which window a bare
// application name stands for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

/// What the desktop tells about one managed window, in the program's own
/// terms; each backend reads them from its window manager's properties.
struct WindowFacts {
    bool dock_or_desktop = false; // a panel, a dock, or the desktop itself
    bool skip_taskbar = false;    // asks to be left out of the task bar
    bool own = false;             // belongs to this process
};

/// False for docks and panels, the desktop, windows that ask to be left out
/// of the task bar, and this program's own windows.
bool is_listed_window(const WindowFacts& facts);

/// The first title equal to `app_name`, else the first that begins with it,
/// else the first that ends with it, all without regard to case. An empty
/// name matches nothing.
std::optional<std::size_t> match_window_title(const std::vector<std::string>& titles, std::string_view app_name);

} // namespace kavri
