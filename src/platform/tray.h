// The tray icon "main_tray" and its menu.
#pragma once

#include "tray_menu.h"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::platform {

struct TrayHandlers {
    std::function<void(std::string_view item_id)> on_menu_click;
    // The tray host opens the menu on a left click and offers no click of
    // its own on the icon; a middle click runs the menu item with this id.
    std::string middle_click_item_id;
};

/// Creates the icon the first time (with these handlers), later only swaps
/// the menu; the handlers of the first call stay.
std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu, const TrayHandlers& handlers);

} // namespace kavri::platform
