// The desktop's open application windows.
#pragma once

#include "core/open_window_info.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::platform {

/// Application windows in the window manager's order, without docks, the
/// desktop, skip-taskbar windows and this program's own windows.
std::expected<std::vector<OpenWindowInfo>, std::string> list_open_windows();

/// Brings window `id` to the front; when it is gone, the window whose title
/// matches `app_name`. Never waits and never runs a shell.
void activate_window(std::uint32_t id, std::string_view app_name);

} // namespace kavri::platform
